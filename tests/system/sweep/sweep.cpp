// Rehearsing a use, forking its rounds, and the checks at the end of each.
#include "tests/system/sweep/sweep.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "firmware/host/core/sanitizer.h"
#include "firmware/host/ledger.h"
#include "firmware/host/network/network_card.h"
#include "firmware/host/text.h"
#include "platform/base/format.h"
#include "platform/base/hii_reader.h"
#include "platform/base/variable.h"
#include "platform/uefi/image.h"

// A round pays for each page that it touches, and the sanitizer touches many to keep old blocks and frames apart.
extern "C" [[gnu::visibility("default")]] const char* __asan_default_options() {
  return "quarantine_size_mb=1:detect_stack_use_after_return=0";
}

namespace {

namespace Files = std::filesystem;

constexpr uint64_t WriteStride = 3;
// A round that hangs is ended by SIGALRM, which gives it a status other than 0 and so counts as a
// failure.
constexpr unsigned SecondsForRound = 60;
constexpr size_t MostAttemptsToLeave = 12;
constexpr size_t MostReportsForStep = 3;
// Indexed by the value of FAULT, so the order here must follow that of its enumerators.
constexpr const char* KindNames[] = {"allocation", "file write", "variable write"};

const char* NameOfKind(FAULT Kind) { return KindNames[std::to_underlying(Kind)]; }

// With "2/5" in the environment this takes operations 2, 7, 12 and so on, and the stride has no
// say. If the variable is missing or does not parse, a stride of 3 takes 0, 3, 6 and so on.
bool IsInShare(uint64_t Operation, uint64_t Stride) {
  unsigned Index = 0, Count = 0;
  const char* Share = getenv("SWEEP_SHARE");
  if (Share && sscanf(Share, "%u/%u", &Index, &Count) == 2) return Operation % Count == Index;
  return Operation % Stride == 0;
}

std::vector<EFI_HANDLE> ListImages() {
  auto Images = OrEmpty(HandlesWith(EFI_LOADED_IMAGE_PROTOCOL::Guid));
  return {Images.begin(), Images.end()};
}

// Makes the descriptors of files in one folder lead to their copies in another.
void MoveDescriptors(const std::string& From, const std::string& To) {
  // A descriptor stays with its file when the folder is renamed, and a forked process shares it
  // with its parent. Without this, a round would write into the parent's files. Using dup2 keeps
  // the numbers that the firmware's side already holds.
  for (const auto& Entry : Files::directory_iterator{"/proc/self/fd"}) {
    std::string Path = Files::read_symlink(Entry);
    if (!Path.starts_with(From)) continue;
    int Number = std::stoi(Entry.path().filename());
    int Copy = open((To + Path.substr(From.size())).c_str(), fcntl(Number, F_GETFL) & O_ACCMODE);
    dup2(Copy, Number);
    close(Copy);
  }
}

std::optional<std::string> Find(const std::map<std::string, std::string>& Stock, const std::string& Name) {
  return Stock.contains(Name) ? std::optional{Stock.at(Name)} : std::nullopt;
}

// The configuration protocol takes one item at a time, so this variable may stop between the old and the new settings.
// It is whole if its checksum holds.
bool IsWholeIpv4Record(const std::string& Name, const std::string& Content) {
  // A ones' complement checksum holds when the 16-bit words add up to a multiple of 65535: 0x1234
  // and 0xEDCB give 0xFFFF, for example. The wide sum loses no carries, so one remainder at the
  // end is enough.
  uint64_t Sum = 0;
  for (ByteReader Reader{BytesOf(Content)}; auto Word = Reader.Read<uint16_t>();) Sum += *Word;
  return Name.starts_with("variable 5B446ED1-E30B-4FAA-871A-3654ECA36080:") && Sum % UINT16_MAX == 0;
}

}  // namespace

void SweepTest::Sweep(uint64_t Stride, const std::function<void()>& Use) {
  AllocationStride = Stride;
  Play(Use);
  // A rehearsal that failed is no measure for rounds, so nothing is forked from it.
  if (HasFailure()) return;
  // Taken after the rehearsal's TakeDown, the same point at which FinishRound counts.
  MostHeld = Host::CountHoldings();

  Rehearsing = false;
  Play(Use);
  for (auto [Kind, Count] : Operations)
    printf("swept: %s: %lu rounds for %lu %ss\n", testing::UnitTest::GetInstance()->current_test_suite()->name(),
           Rounds[Kind], Count, NameOfKind(Kind));
  // Guards against a sweep that passes because its steps never met an allocation.
  EXPECT_GT(Operations[FAULT::Allocation], 0u);
  EXPECT_THAT(FailedRounds, testing::IsEmpty());
}

void SweepTest::Play(const std::function<void()>& Use) {
  StartAfresh();
  Cable = std::make_shared<SimulatedWire>();
  Cable->AnswersArp = Cable->AnswersPing = Cable->AnswersDhcp = true;
  Card = Machine().Add<NetworkCard>(Cable).Handle();
  LoadServices();
  // Images and holdings are noted after the services are up and before the use begins. TakeDown
  // spares the images listed here, and a report of leaks starts from the mark.
  FirstImages = ListImages();
  FirstHolding = Host::MarkLedger();
  // Steps are matched by position, so Use has to take the same steps in the same order in both
  // runs.
  Current = 0;
  Use();
  TakeDown();
}

void SweepTest::Step(const std::string& Name, const std::function<void()>& Work,
                     const std::function<Answer()>& Observe) {
  // The entry goes in before the work, since the stock must be taken while the old state still
  // stands. The answer and the new state are filled in below.
  if (Rehearsing) Steps.push_back({Name, TakeStock()});
  WithFaults(Work);
  Answer Answered = Observe();
  // A process forked during Work comes out of it here with Round set, and FinishRound does not
  // return. What follows runs in the parent alone.
  if (Round) FinishRound(Answered);

  STEP& This = Steps[Current++];
  if (Rehearsing) This = {Name, This.Before, Answered, TakeStock()};
  // Without a fault a step must succeed as well as repeat itself, so an empty answer fails even in
  // the rehearsal.
  EXPECT_TRUE(Answered && Answered == This.Answered) << Name << " fails or varies without a fault:\n" << ScreenText();
}

void SweepTest::Call(const std::string& Name, const std::function<EFI_STATUS()>& Work) {
  EFI_STATUS Status{};
  Step(Name, [&] { Status = Work(); }, [&] { return Failed(Status) ? Answer{} : ""; });
}

void SweepTest::Show(const std::string& Name, const std::function<void()>& Work) {
  Step(Name, Work, [&] { return IfAsRehearsed(IsWaiting() ? ScreenText() : testing::PrintToString(Finish())); });
}

void SweepTest::Attempt(const std::string& Name, const std::function<void()>& Work) {
  // With no answer in a round, FinishRound skips the comparison with the rehearsed result, but
  // still checks that old things are whole.
  Step(Name, Work, [&] { return Round ? Answer{} : ""; });
}

SweepTest::Answer SweepTest::IfAsRehearsed(const std::string& Shown) const {
  return Rehearsing || Shown == Steps[Current].Answered ? Shown : Answer{};
}

void SweepTest::OpenForms() {
  auto Found = *ListPackageLists(**LocateProtocol<EFI_HII_DATABASE_PROTOCOL>(), EFI_HII_PACKAGE_FORMS);
  // The exchange moves the list into a temporary that ends with this statement, so its memory is
  // not held while the form is open.
  EFI_HII_HANDLE List = std::exchange(Found, {}).back();
  auto* Browser = *LocateProtocol<EFI_FORM_BROWSER2_PROTOCOL>();
  Attempt("open the form",
          [&] { Start([=] { return Browser->SendForm(Browser, &List, 1, nullptr, 0, nullptr, nullptr); }); });
}

void SweepTest::Select(const std::string& Row) {
  if (User.MoveTo(Row)) Show(Row, [&] { Type("\n"); });
}

void SweepTest::Set(const std::string& Row, const std::string& Text) {
  if (!User.MoveTo(Row)) return;
  Type("\n" + Text);
  Show(Row, [&] { Type("\n"); });
}

void SweepTest::Back() {
  Show("leave " + User.Title(), [&] { User.Back(); });
}

// The letter declines to save.
void SweepTest::TryToLeave() {
  User.Back();
  if (IsWaiting()) Type("n");
}

void SweepTest::WithFaults(const std::function<void()>& Work) {
  // The rehearsal sets no judge, so operations are counted from the second run on. Faults are
  // cleared before Observe, which must be able to read the state undisturbed.
  if (!Rehearsing) Host::JudgeFaults([this](FAULT Kind) { return Strikes(Kind); });
  Work();
  Host::ClearFaults();
}

bool SweepTest::Strikes(FAULT Kind) {
  // The operation that began the round has already failed, so a single fault lets everything after
  // it through, and a lasting one goes on refusing its own kind.
  if (Round) return Round->Span == FAULT_SPAN::FromThenOn && Round->Kind == Kind;
  // The count goes up whether or not the operation is chosen, which keeps the numbering the same
  // for all shares.
  if (!IsInShare(Operations[Kind]++, Kind == FAULT::Allocation ? AllocationStride : WriteStride)) return false;
  // In a new process ForkRound returns true and the operation fails there. The parent gets false
  // twice, after both rounds are over, and its own operation goes ahead.
  return ForkRound({Kind, FAULT_SPAN::Once}) || ForkRound({Kind, FAULT_SPAN::FromThenOn});
}

// Returns true in the round's process, and false in this one when the round is over. The round works on a copy of the
// volume's folder, under that folder's name.
bool SweepTest::ForkRound(ROUND Wanted) {
  // The links under /proc/self/fd show resolved paths, so the folder's name must be resolved too
  // for MoveDescriptors to recognize them.
  const std::string Folder = Files::canonical(HostPath("")), Original = Folder + ".original";
  Files::rename(Folder, Original);
  Files::copy(Original, Folder, Files::copy_options::recursive);
  const std::string& StepName = Steps[Current].Name;
  // Asking contains first avoids creating an entry for a step without failures, which would make
  // the final check for an empty map fail. From the fourth failure in a step on, rounds are
  // silent.
  const bool Reports = !FailedRounds.contains(StepName) || FailedRounds[StepName] < MostReportsForStep;
  // Text still in the buffers would be copied into the round and printed by both processes.
  fflush(nullptr);
  // The parent may wait longer than its own limit. The round sets a timer for itself, as a fork
  // does not pass one on, and the parent's starts anew afterwards.
  alarm(0);
  pid_t Child = _Fork();  // there are no threads, and fork's handlers would lock megabytes of the sanitizer's tables
  if (Child == 0) {
    alarm(SecondsForRound);
    MoveDescriptors(Original, Folder);
    if (!Reports)
      for (int Stream : {STDOUT_FILENO, STDERR_FILENO}) dup2(open("/dev/null", O_WRONLY), Stream);
    Round = Wanted;
    return true;
  }

  int Status = 0;
  // A crash, a signal, a failed check and a failed fork all count against the step.
  const bool Passed = Child > 0 && waitpid(Child, &Status, 0) == Child && Status == 0;
  alarm(SecondsForRound);
  Files::remove_all(Folder);
  Files::rename(Original, Folder);
  ++Rounds[Wanted.Kind];
  if (!Passed) ++FailedRounds[StepName];
  if (!Passed && Reports) {
    fprintf(stderr, "That was in the step \"%s\", where this %s failed%s:\n", StepName.c_str(), NameOfKind(Wanted.Kind),
            Wanted.Span == FAULT_SPAN::Once ? "" : ", and all later ones");
    // The parent still stands inside the operation that failed in the round, so its stack shows
    // where that was.
    Host::Sanitizer::PrintStack();
  }
  return false;
}

void SweepTest::FinishRound(const Answer& Answered) {
  const STEP& Rehearsed = Steps[Current];
  Store Now = TakeStock();
  if (Answered) {
    EXPECT_EQ(Answered, Rehearsed.Answered) << "a false success";
    Store Both = Now;
    // insert keeps entries that exist, and just the names matter here: a thing missing on either
    // side is compared as absent and reported.
    Both.insert(Rehearsed.After.begin(), Rehearsed.After.end());
    for (const auto& [Name, Content] : Both)
      EXPECT_EQ(Find(Now, Name), Find(Rehearsed.After, Name)) << "a false success: " << Name;
  }
  ExpectOldThingsWhole(Now);

  if (Round->Span == FAULT_SPAN::Once && !HasFailure()) Recover();
  if (!HasFailure()) TakeDown();
  if (!HasFailure() && Host::CountHoldings() > MostHeld)
    ADD_FAILURE() << Host::CountHoldings() - MostHeld << " too many are held among these:\n"
                  << testing::PrintToString(Host::ListHeldSince(FirstHolding));
  fflush(nullptr);
  // Leaves without the test program's own ending, which belongs to the parent. That also skips the
  // flushing of streams, hence the call above. The status is 1 after a failure and 0 otherwise, as
  // ForkRound expects.
  _exit(HasFailure());
}

void SweepTest::ExpectOldThingsWhole(const Store& Now) {
  const STEP& Rehearsed = Steps[Current];
  for (const auto& [Name, Old] : Rehearsed.Before) {
    if (Now.contains(Name) && IsWholeIpv4Record(Name, Now.at(Name))) continue;
    // If the step deletes a file, both its old content and its absence will do, but not a
    // shortened file.
    EXPECT_THAT(Find(Now, Name), testing::AnyOf(Old, Find(Rehearsed.After, Name))) << Name << " is damaged";
  }
}

// A round whose faults go on tries it with them first. That may be refused, but must then work without.
void SweepTest::TakeDown() {
  auto Try = [&](const std::vector<EFI_HANDLE>& Images) {
    for (size_t Count = 0; Count < MostAttemptsToLeave && IsWaiting(); ++Count) TryToLeave();
    if (IsWaiting()) return;
    for (EFI_HANDLE Image : Images)
      if (!std::ranges::count(FirstImages, Image)) BootServices->UnloadImage(Image);
    BootServices->DisconnectController(Card, nullptr, nullptr);  // with it go the network stack's spare frames
  };
  // The capture lists the images before WithFaults sets the judge, so the listing itself meets no
  // faults. The second try lists them again, because the first may have unloaded some.
  if (Round && Round->Span == FAULT_SPAN::FromThenOn) WithFaults([&, Images = ListImages()] { Try(Images); });
  Try(ListImages());
  EXPECT_FALSE(IsWaiting()) << "there is no way out of:\n" << ScreenText();
  CheckLeaks();
}

SweepTest::Store SweepTest::TakeStock() {
  Store Stock;
  const std::string Folder = HostPath("");
  for (const auto& Entry : Files::recursive_directory_iterator{Folder})
    Stock["file " + Entry.path().string().substr(Folder.size())] = ReadHostFile(Entry.path()).value_or("(folder)");
  for (const auto& [Name, Vendor] : ListVariables().value()) {
    uint32_t Attributes = 0;
    Bytes Data = ReadVariable(Name, Vendor, &Attributes).value();
    // Volatile variables are not promised to last, so they are left out. The form of the name
    // below is what IsWholeIpv4Record looks for.
    if (Attributes & EFI_VARIABLE_NON_VOLATILE)
      Stock[ToUtf8(Format("variable %g:%s", Vendor, Name).value())] = {Data.begin(), Data.end()};
  }
  Inspect(Stock);
  return Stock;
}
