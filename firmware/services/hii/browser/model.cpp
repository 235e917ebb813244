// Reading a form set from its opcodes (UEFI 2.10, 33.3.8).
#include "firmware/services/hii/browser/model.h"

namespace {

// Finds the wanted form set in a package list and turns its flat run of opcodes into a model.
// ReadFormSet walks the packages, IsFormSet picks the opcode by class or own GUID, and
// FormSetReader takes over right behind it. The reader relies on the order of the opcodes:
// statements go to the latest form, options and defaults to the latest statement. Scopes are
// followed only to know which condition holds at each point. Expressions and varstore names remain
// views into the package list, which the model owns.
bool IsFormSet(const IFR_OPCODE& Opcode, const EFI_GUID& Wanted) {
  auto Record = Opcode.As<EFI_IFR_FORM_SET>();
  if (Opcode.Header.OpCode != EFI_IFR_FORM_SET_OP || !Record) return false;
  ByteReader Classes{Opcode.Whole.subspan(sizeof *Record)};
  for (size_t Count = Record->Flags & EFI_IFR_FORM_SET::ClassCountMask; Count > 0; --Count)
    if (auto Class = Classes.Read<EFI_GUID>(); Class && *Class == Wanted) return true;
  return EFI_GUID{Record->Guid} == Wanted;
}

// Takes an expression: a single opcode, or the whole scope that its first opcode opens.
ByteView TakeExpression(ByteView& Rest) {
  const uint8_t* Start = Rest.data();
  for (int Depth = 0; auto Opcode = TakeOpcode(Rest);) {
    Depth += Opcode->Header.OpCode == EFI_IFR_END_OP ? -1 : Opcode->Header.Scope();
    if (Depth <= 0) break;
  }
  return {Start, Rest.data()};
}

// Codes 0 to 3 give 1, 2, 4 and 8 bytes. The mask also maps EFI_IFR_TYPE_BOOLEAN, which is 4, to
// one byte, and AddDefault counts on that.
uint8_t SizeOfNumber(uint8_t SizeCode) { return 1 << (SizeCode & EFI_IFR_NUMERIC_SIZE); }

// Fills in what a statement's opcode holds behind the headers that all share.
Result<> ReadDetails(const IFR_OPCODE& Opcode, STATEMENT& Statement) {
  auto SetLimits = [&](uint8_t UnitSize, uint64_t Minimum, uint64_t Maximum) {
    Statement.UnitSize = UnitSize;
    Statement.Minimum = Minimum;
    Statement.Maximum = Maximum;
  };
  switch (Statement.Kind) {
    case EFI_IFR_TEXT_OP: Statement.SecondText = TRY(Opcode.As<EFI_IFR_TEXT>()).TextTwo; break;
    case EFI_IFR_REF_OP: {
      // The opcode comes in several lengths. Copied into the zeroed longest form, a shorter one
      // leaves the fields it lacks at zero.
      EFI_IFR_REF4 Ref{};
      CopyBytes(WritableBytesOf(Ref), Opcode.Whole);
      Statement.Target = {Ref.QuestionId, Ref.FormId, Ref.FormSetId, Ref.DevicePath};
      break;
    }
    case EFI_IFR_CHECKBOX_OP:
      SetLimits(1, 0, 1);
      Statement.Default = TRY(Opcode.As<EFI_IFR_CHECKBOX>()).Flags & EFI_IFR_CHECKBOX_DEFAULT;
      break;
    case EFI_IFR_NUMERIC_OP:
    case EFI_IFR_ONE_OF_OP: {
      // The limits follow the fixed part, each as wide as the flags say, so they have to be read
      // in turn: for size code 1, two bytes of minimum and then two of maximum.
      ByteReader Reader{Opcode.Whole};
      uint8_t Size = SizeOfNumber(TRY(Reader.Read<EFI_IFR_NUMERIC>()).Flags);
      uint64_t Minimum = NumberIn(TRY(Reader.Take(Size)));
      SetLimits(Size, Minimum, NumberIn(TRY(Reader.Take(Size))));
      break;
    }
    case EFI_IFR_STRING_OP: {
      auto Record = TRY(Opcode.As<EFI_IFR_STRING>());
      SetLimits(sizeof(char16_t), Record.MinSize, Record.MaxSize);
      break;
    }
    case EFI_IFR_PASSWORD_OP: {
      auto Record = TRY(Opcode.As<EFI_IFR_PASSWORD>());
      SetLimits(sizeof(char16_t), Record.MinSize, Record.MaxSize);
      break;
    }
    // The size of its entries is that of its options.
    case EFI_IFR_ORDERED_LIST_OP: SetLimits(1, 0, TRY(Opcode.As<EFI_IFR_ORDERED_LIST>()).MaxContainers); break;
    default: break;
  }
  return {};
}

class FormSetReader {
 public:
  FormSetReader(FORM_SET_MODEL& Model, ByteView Opcodes) : Model(Model), Rest(Opcodes) {}

  // Up to the end of the form set's scope. An opcode that is too short for its kind is an error.
  Result<> Read() {
    // The form set's own opcode is already behind Rest, so its scope is not on the stack, and an
    // END that finds the stack empty is the one that closes the form set.
    while (auto Opcode = TakeOpcode(Rest)) {
      if (Opcode->Header.OpCode == EFI_IFR_END_OP) {
        if (OuterConditions.empty()) break;
        Condition = OuterConditions.TakeLast();
        continue;
      }
      // Saved before Add, which may change Condition, so that the matching END brings back what
      // held outside. For a suppress-if within another, Condition goes from NoCondition to 0 to 1,
      // then back to 0 and NoCondition. Scopes of opcodes that Add ignores are saved too, or their
      // END would take off the wrong entry.
      if (Opcode->Header.Scope()) TRY(OuterConditions.Append(Condition));
      TRY(Add(*Opcode));
    }
    return {};
  }

 private:
  Result<> Add(const IFR_OPCODE& Opcode) {
    switch (Opcode.Header.OpCode) {
      case EFI_IFR_VARSTORE_OP: return AddVarStore(Opcode);
      case EFI_IFR_FORM_OP: return AddForm(TRY(Opcode.As<EFI_IFR_FORM>()));
      case EFI_IFR_SUPPRESS_IF_OP: return AddCondition();
      case EFI_IFR_GUID_OP: return AddExtension(Opcode);
      case EFI_IFR_ONE_OF_OPTION_OP: return AddOption(Opcode);
      case EFI_IFR_DEFAULT_OP: return AddDefault(Opcode);
      case EFI_IFR_SUBTITLE_OP:
      case EFI_IFR_TEXT_OP:
      case EFI_IFR_REF_OP:
      case EFI_IFR_ACTION_OP:
      case EFI_IFR_CHECKBOX_OP:
      case EFI_IFR_NUMERIC_OP:
      case EFI_IFR_ONE_OF_OP:
      case EFI_IFR_STRING_OP:
      case EFI_IFR_PASSWORD_OP:
      case EFI_IFR_ORDERED_LIST_OP: return AddStatement(Opcode);
      default: return {};
    }
  }

  Result<> AddVarStore(const IFR_OPCODE& Opcode) {
    ByteReader Reader{Opcode.Whole};
    auto Record = TRY(Reader.Read<EFI_IFR_VARSTORE>());
    return Model.VarStores.Append({Record, TRY(Reader.ReadAsciiText())});
  }

  Result<> AddForm(const EFI_IFR_FORM& Record) { return Model.Forms.Append({Record.FormId, Record.FormTitle, {}, {}}); }

  Result<> AddCondition() {
    // Taking the expression moves Rest past it, so Read never meets its opcodes or its END. The
    // condition in force becomes the outer one, hence the append before Condition changes.
    TRY(Model.Conditions.Append({TakeExpression(Rest), Condition}));
    Condition = Model.Conditions.size() - 1;
    return {};
  }

  Result<> AddExtension(const IFR_OPCODE& Opcode) {
    auto Banner = Opcode.As<IFR_EXTENSION_BANNER>();
    // Extensions of other kinds are passed over, even where they are too short for a banner.
    if (!Banner || EFI_GUID{Banner->Guid} != IFR_EXTENSION_GUID || Banner->Extension != IFR_EXTENSION::Banner)
      return {};
    return TRY(CurrentForm())->Banners.Append(*Banner);
  }

  Result<> AddStatement(const IFR_OPCODE& Opcode) {
    FORM* Form = TRY(CurrentForm());
    STATEMENT Statement{};
    Statement.Kind = Opcode.Header.OpCode;
    Statement.Form = Form->Id;
    Statement.Condition = Condition;
    // Options follow their question and all go into one array, so each question owns an unbroken
    // run that starts here.
    Statement.FirstOption = Model.Options.size();
    // Subtitles and texts carry only this shorter header. The longer one begins with it, so a
    // question can simply be read again as a whole.
    Statement.Question.Header = TRY(ReadAt<EFI_IFR_STATEMENT_HEADER>(Opcode.Whole, sizeof Opcode.Header));
    if (Statement.IsQuestion())
      Statement.Question = TRY(ReadAt<EFI_IFR_QUESTION_HEADER>(Opcode.Whole, sizeof Opcode.Header));
    TRY(ReadDetails(Opcode, Statement));
    return Form->Statements.Append(Statement);
  }

  Result<> AddOption(const IFR_OPCODE& Opcode) {
    STATEMENT* Question = TRY(CurrentStatement());
    ByteReader Reader{Opcode.Whole};
    auto Record = TRY(Reader.Read<EFI_IFR_ONE_OF_OPTION>());
    // Options whose value is not a plain number are left out and not counted.
    if (Record.Type > EFI_IFR_TYPE_NUM_SIZE_64) return {};
    uint64_t Value = NumberIn(TRY(Reader.Take(SizeOfNumber(Record.Type))));
    TRY(Model.Options.Append({Record.Option, Value, Condition}));
    ++Question->OptionCount;
    // This settles the size of the whole list: 8 entries at most with 16-bit options make a
    // ValueSize of 16 bytes.
    if (Question->Kind == EFI_IFR_ORDERED_LIST_OP) Question->UnitSize = SizeOfNumber(Record.Type);
    if (Question->HoldsNumber() && (Record.Flags & EFI_IFR_OPTION_DEFAULT)) Question->Default = Value;
    return {};
  }

  Result<> AddDefault(const IFR_OPCODE& Opcode) {
    STATEMENT* Question = TRY(CurrentStatement());
    ByteReader Reader{Opcode.Whole};
    auto Record = TRY(Reader.Read<EFI_IFR_DEFAULT>());
    bool IsNumber = Question->HoldsNumber() && Record.Type <= EFI_IFR_TYPE_BOOLEAN;
    // Defaults of other classes are ignored. This one replaces a default that an earlier option's
    // flag has set.
    if (IsNumber && Record.DefaultId == EFI_HII_DEFAULT_CLASS_STANDARD)
      Question->Default = NumberIn(TRY(Reader.Take(SizeOfNumber(Record.Type))));
    return {};
  }

  Result<FORM*> CurrentForm() {
    if (Model.Forms.empty()) return EFI_INVALID_PARAMETER;
    return &Model.Forms.back();
  }

  Result<STATEMENT*> CurrentStatement() {
    auto& Statements = TRY(CurrentForm())->Statements;
    if (Statements.empty()) return EFI_INVALID_PARAMETER;
    return &Statements.back();
  }

  FORM_SET_MODEL& Model;
  ByteView Rest;
  size_t Condition = NoCondition;
  Vector<size_t> OuterConditions;  // for each open scope, the condition that held where it began
};

}  // namespace

const FORM* FORM_SET_MODEL::FindForm(EFI_FORM_ID Id) const {
  return Forms.FindIf([Id](const FORM& Form) { return Form.Id == Id; });
}

const STATEMENT* FORM_SET_MODEL::FindQuestion(EFI_QUESTION_ID Id) const {
  for (const FORM& Form : Forms)
    for (const STATEMENT& Statement : Form.Statements)
      if (Statement.UnitSize && Statement.Question.QuestionId == Id) return &Statement;
  return nullptr;
}

Result<FORM_SET_MODEL> ReadFormSet(Bytes PackageList, const EFI_GUID& Wanted) {
  FORM_SET_MODEL Model{};
  // Moved in before anything is parsed, so that the views made below point into the bytes that the
  // model keeps.
  Model.PackageList = std::move(PackageList);
  for (ByteView Packages = PackagesOf(Model.PackageList); auto Package = TakePackage(Packages);) {
    if (Package->Type != EFI_HII_PACKAGE_FORMS) continue;
    for (ByteView Rest = Package->Body(); auto Opcode = TakeOpcode(Rest);) {
      if (!IsFormSet(*Opcode, Wanted)) continue;
      auto Record = TRY(Opcode->As<EFI_IFR_FORM_SET>());
      // The form set's own GUID, even if it was found by a class.
      Model.Guid = Record.Guid;
      Model.Title = Record.FormSetTitle;
      TRY(FormSetReader{Model, Rest}.Read());
      return Model;
    }
  }
  return EFI_NOT_FOUND;
}

uint64_t NumberIn(ByteView Data) {
  // Starts at zero, so that missing high bytes count as zero: the bytes 34 12 give 0x1234, and an
  // empty view gives 0.
  uint64_t Number = 0;
  CopyBytes(WritableBytesOf(Number), Data);
  return Number;
}
