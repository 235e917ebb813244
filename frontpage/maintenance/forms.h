// The ids of the boot maintenance manager's forms and questions. A reference that leads to a form has that form's id
// as its question id, and a form that is built at run time has it as its start label.
#pragma once

#include "frontpage/maintenance/page_data.h"
#include "hii/form_set.h"

namespace Bmm {

enum : EFI_FORM_ID {
  MainForm = 0x1001,
  NewBootForm = 0x1002,
  DeleteBootForm = 0x1003,
  BootOrderForm = 0x1004,
  AddDriverForm = 0x1005,
  DeleteDriverForm = 0x1006,
  DriverOrderForm = 0x1007,
  ConsoleOptionsForm = 0x1008,
  InputForm = 0x1009,
  OutputForm = 0x100A,
  ErrorForm = 0x100B,
  FirstSpareForm = 0x100C,
  SecondSpareForm = 0x100D,
  NewDriverForm = 0x100E,
  HandleListForm = 0x100F,
  HandleForm = 0x1010,
  BootOptionsForm = 0x1014,
  DriverOptionsForm = 0x1015,
  TerminalListForm = 0x1017,
  TerminalForm = 0x1018,
  TextModeForm = 0x1021,
};

enum : EFI_QUESTION_ID {
  BackFromBootQuestion = 0x0001,
  BackFromDriversQuestion = 0x0002,
  BackFromAddDriverQuestion = 0x0003,
  ReconnectQuestion = 0x0004,
  BackFromConsolesQuestion = 0x0005,
  TimeoutQuestion = 0x1012,
  CommitQuestion = 0x110B,
  DiscardQuestion = 0x110C,
  BootFromFileQuestion = 0x110D,
  BootDescriptionQuestion = 0x110F,
  BootDataQuestion = 0x1110,
  DriverDescriptionQuestion = 0x1111,
  DriverDataQuestion = 0x1112,
  CommitBootQuestion = 0x1113,
  DiscardBootQuestion = 0x1114,
  CommitDriverQuestion = 0x1115,
  DiscardDriverQuestion = 0x1116,
  MainFormTrigger = 0x1117,
  FirstTerminalQuestion = 0x5000,
  FirstHandleQuestion = 0x7000,
};

// Most questions with a value are numbered after the place of that value.
constexpr EFI_QUESTION_ID QuestionAt(size_t Offset) { return 0x1200 + Offset; }

inline constexpr uint16_t MainStartLabel = 0xFFFC;
inline constexpr uint16_t MainEndLabel = 0xFFFD;

extern const FORM_SET_DECLARATION Declaration;

}  // namespace Bmm
