// A user in Foyer's setup pages, and the variables as bytes that are put together here, not by the code under test.
#pragma once

#include <gmock/gmock.h>

#include "firmware/host/text.h"
#include "platform/base/device_path_text.h"
#include "platform/base/variable.h"
#include "tests/fixture/forms.h"

using testing::Contains;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::StartsWith;

inline std::string Raw(ByteView Data) { return {Data.begin(), Data.end()}; }
inline std::string Words(const std::vector<uint16_t>& Numbers) { return Raw(BytesOf(Numbers)); }
inline std::string Terminated(std::string_view Text) { return Raw(BytesOf(ToUcs2(Text))) + Words({0}); }
inline std::string PathBytes(std::string_view Text) { return Raw(DevicePathFromText(ToUcs2(Text))->Whole()); }

inline std::string LoadOption(uint32_t Attributes, std::string_view Description, const std::string& Path) {
  return Raw(BytesOf(Attributes)) + Words({static_cast<uint16_t>(Path.size())}) + Terminated(Description) + Path;
}

class SetupTest : public MachineTest {
 protected:
  // No bytes for a variable that is absent.
  static std::string Variable(std::string_view Name) { return Raw(OrEmpty(ReadVariable(ToUcs2(Name)))); }

  static void SetVariable(std::string_view Name, std::string_view Data, uint32_t Attributes = LastingVariable) {
    EXPECT_OK(WriteVariable(ToUcs2(Name), EFI_GLOBAL_VARIABLE, Attributes, BytesOf(Data)));
  }

  void Walk(std::initializer_list<std::string_view> Rows) {
    for (std::string_view Row : Rows) User.Select(Row);
  }

  void OpenMaintenance(std::initializer_list<std::string_view> Rows = {}) {
    LaunchFoyer();
    User.Select("Boot Maintenance Manager");
    Walk(Rows);
  }

  // In the file explorer's list of volumes.
  void EnterFirstVolume() { Type("\n"); }

  FormUser User{*this};
};
