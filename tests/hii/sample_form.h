// A form set with a question of every kind, whose owner records what the browser tells it.
#pragma once

#include "firmware/services/hii/services.h"
#include "hii/form_set.h"
#include "tests/fixture/fixture.h"
#include "tests/hii/sample_messages.h"

struct SAMPLE_DATA {
  uint8_t Enabled = 0;
  uint8_t Speed = 0;
  uint16_t Port = 80;
  uint32_t Order[4] = {1, 2, 3};
  char16_t Name[8] = {};
  char16_t Secret[8] = {};
  uint32_t Count = 0;
};

inline constexpr EFI_GUID SampleGuid = "642237C7-35D4-472D-8365-12E0CCF27A22"_guid;
inline constexpr VARSTORE SampleStore{SampleGuid, u"BmmData", 1, sizeof(SAMPLE_DATA)};

enum : EFI_FORM_ID { MainForm = 1, MoreForm, ListForm };
enum : EFI_QUESTION_ID {
  EnabledId = 1,
  PortId,
  SpeedId,
  NameId,
  SecretId,
  OrderId,
  MoodId,
  MoreId,
  CountId,
  ActId,
  HiddenId
};
inline constexpr uint16_t ListLabel = 0x10;

inline constexpr auto SampleForms = [] consteval {
  using namespace Ifr;
  using namespace SampleText;
  auto At = [](size_t Offset) { return SampleStore.At(Offset); };
  return Package(Ifr::FormSet(
      SampleGuid, Title, Help, std::array{EFI_GUID{1, 0, 0, {}}, EFI_HII_PLATFORM_SETUP_FORMSET_GUID},
      VarStore<SampleStore>(),
      Form(MainForm, Title, Banner(BannerLeft, 1, BANNER_ALIGNMENT::Left),
           Banner(BannerRight, 1, BANNER_ALIGNMENT::Right), Subtitle(Section),
           CheckBox({EnabledId, Enabled, Help, 0, At(offsetof(SAMPLE_DATA, Enabled))}),
           SuppressIf(Not(Equals(EnabledId, 1)),
                      Numeric<uint16_t>({PortId, Port, Help, 0, At(offsetof(SAMPLE_DATA, Port))}, 1, 4094)),
           Scope(OneOf<uint8_t>({SpeedId, Speed, Help, ResetRequired, At(offsetof(SAMPLE_DATA, Speed))}),
                 Option<uint8_t>(Slow, 0), Option<uint8_t>(Fast, 7, true)),
           Ifr::String({NameId, Name, Help, Callback, At(offsetof(SAMPLE_DATA, Name))}, 2, 8),
           Password({SecretId, Secret, Help, Callback, At(offsetof(SAMPLE_DATA, Secret))}, 2, 7),
           Scope(OrderedList({OrderId, Order, Help, 0, At(offsetof(SAMPLE_DATA, Order))}, 4),
                 Option<uint32_t>(First, 1), Option<uint32_t>(Second, 2), Option<uint32_t>(Third, 3)),
           Scope(OneOf<uint8_t>({MoodId, Mood, Help, Callback}), Option<uint8_t>(Slow, 0), Option<uint8_t>(Fast, 1)),
           Ref({MoreId, More, Help, Callback}, MoreForm)),
      Form(MoreForm, More, SuppressIf(Ifr::Always(), Action({HiddenId, Act, Help})),
           Numeric<uint32_t>({CountId, Count, Help, 0, At(offsetof(SAMPLE_DATA, Count))}, 0, UINT32_MAX),
           Action({ActId, Act, Help}), Ref({0, Home, Help}, MainForm), Label(ListLabel)),
      Form(ListForm, Title, Label(ListLabel), Label(EndLabel))));
}();

class SampleOwner : public FormSet {
 public:
  SampleOwner() : FormSet(Declared) {}

  SAMPLE_DATA Saved;
  EFI_STATUS SaveStatus = EFI_SUCCESS;
  std::vector<std::pair<EFI_BROWSER_ACTION, EFI_QUESTION_ID>> Calls;

  // Hears of every CHANGED.
  std::function<EFI_STATUS(EFI_QUESTION_ID, EFI_IFR_TYPE_VALUE&, EFI_BROWSER_ACTION_REQUEST&)> OnChanged;

  EFI_HII_CONFIG_ACCESS_PROTOCOL& Access() { return *this; }

 private:
  static constexpr FORM_SET_DECLARATION Declared{SampleGuid, SampleGuid, SampleForms, SampleText::Messages};

  EFI_STATUS ExtractConfig(const char16_t* Request, const char16_t*& Progress, char16_t*& Results) override {
    return ExtractBufferConfig(SampleStore, Handle(), BytesOf(Saved), Request, Progress, Results);
  }

  EFI_STATUS RouteConfig(const char16_t* Configuration, const char16_t*& Progress) override {
    TRY(SaveStatus);
    return ConfigToBuffer(Configuration, WritableBytesOf(Saved), Progress).Status();
  }

  EFI_STATUS Callback(EFI_BROWSER_ACTION Action, EFI_QUESTION_ID Question, EFI_IFR_TYPE_VALUE* Value,
                      EFI_BROWSER_ACTION_REQUEST* Request) override {
    Calls.emplace_back(Action, Question);
    if (Action == EFI_BROWSER_ACTION_RETRIEVE && Question == MoodId) {
      Value->u8 = 1;
      return EFI_SUCCESS;
    }
    return Action == EFI_BROWSER_ACTION_CHANGED && OnChanged ? OnChanged(Question, *Value, *Request) : EFI_UNSUPPORTED;
  }
};

class SampleFormTest : public MachineTest {
 protected:
  void SetUp() override {
    ASSERT_OK(InstallHiiServices());
    ASSERT_OK(Owner.Publish());
  }

  SampleOwner Owner;
};
