// A Shell with dynamic commands that show what its core hands to a command:
//
//   args ...       prints each argument in brackets        keys       prints the keys that ConIn has
//   fail N         returns the status N                    slurp      reads standard input to its end, into Slurped
//   complain TEXT  writes a line to standard error         rows N     prints N numbered lines through ConOut
#pragma once

#include <list>

#include "firmware/host/console/console.h"
#include "firmware/host/text.h"
#include "platform/base/format.h"
#include "platform/base/protocol.h"
#include "platform/uefi/file.h"
#include "tests/fixture/shell_test.h"

class ProbedShellTest : public ShellTest {
 protected:
  using Parameters = EFI_SHELL_PARAMETERS_PROTOCOL;

  explicit ProbedShellTest(TEST_SETTINGS Settings = {}) : ShellTest(Settings) { AddProbes(); }
  ~ProbedShellTest() override { LeaveShell(); }

  // They last until the machine is rebooted.
  void AddProbes() {
    AddCommand(u"args", [](Parameters& Given) {
      for (StringView Argument : std::span{Given.Argv, Given.Argc}.subspan(1))
        Write(Given.StdOut, u"[" + std::u16string{Argument} + u"]");
      Write(Given.StdOut, u"\r\n");
    });
    AddCommand(u"keys", [](Parameters& Given) {
      for (EFI_INPUT_KEY Key; !Failed(SystemTable->ConIn->ReadKeyStroke(SystemTable->ConIn, &Key));)
        Write(Given.StdOut, {&Key.UnicodeChar, 1});
    });
    // A few reads at most, so that an input without an end shows as one that repeats.
    AddCommand(u"slurp", [this](Parameters& Given) {
      Slurped.clear();
      for (int Reads = 0; Reads < 4; ++Reads) {
        std::string Piece(4096, '\0');
        size_t Size = Piece.size();
        SlurpStatus = Given.StdIn->Read(Given.StdIn, &Size, Piece.data());
        if (Failed(SlurpStatus) || Size == 0) break;
        Slurped += Piece.substr(0, Size);
      }
    });
    AddCommand(u"complain", [](Parameters& Given) {
      Write(Given.StdErr, Given.Argv[1]);
      SystemTable->StdErr->OutputString(SystemTable->StdErr, u"\r\n");
    });
    AddCommand(u"rows", [this](Parameters& Given) {
      if (Given.Argc > 2) Protocol().EnablePageBreak();
      for (uint64_t Row = 1; Row <= *ParseUnsigned(StringView{Given.Argv[1]}); ++Row) PrintToConsole("row %d\n", Row);
    });
    AddCommand(u"fail",
               [this](Parameters& Given) { Outcome = SHELL_STATUS{*ParseUnsigned(StringView{Given.Argv[1]})}; });
  }

  void AddCommand(const char16_t* Name, std::function<void(Parameters&)> Work) {
    auto Handler = [](EFI_SHELL_DYNAMIC_COMMAND_PROTOCOL* This, EFI_SYSTEM_TABLE*, Parameters* Given,
                      EFI_SHELL_PROTOCOL*) {
      auto& Probe = *static_cast<PROBE*>(This);
      Probe.Work(*Given);
      return std::exchange(*Probe.Outcome, SHELL_SUCCESS);
    };
    auto NoHelp = [](EFI_SHELL_DYNAMIC_COMMAND_PROTOCOL*, const char*) -> char16_t* { return nullptr; };
    auto& Probe = Probes.emplace_back(PROBE{{Name, Handler, NoHelp}, std::move(Work), &Outcome});
    InstalledProtocol::Install<EFI_SHELL_DYNAMIC_COMMAND_PROTOCOL>(nullptr, &Probe).value().Keep();
  }

  // From a block without a terminator, so that the sanitizer sees a read beyond the size.
  static EFI_STATUS Write(EFI_FILE_PROTOCOL* Stream, StringView Text) {
    std::vector<char16_t> Exact{Text.begin(), Text.end()};
    size_t Size = BytesOf(Exact).size();
    return Stream->Write(Stream, &Size, Exact.data());
  }

  static std::string NotRecognized(const std::string& Word) {
    return "'" + Word + "' is not recognized as an internal or external command, operable program, or script file.\n";
  }

  struct LINE_CASE {
    std::string Line;
    std::string Output;
  };
  void ExpectOutputs(std::initializer_list<LINE_CASE> Cases) {
    for (const auto& [Line, Output] : Cases) EXPECT_EQ(Run(Line), Output) << Line;
  }

  std::string Slurped;
  EFI_STATUS SlurpStatus = EFI_SUCCESS;

 private:
  struct PROBE : EFI_SHELL_DYNAMIC_COMMAND_PROTOCOL {
    std::function<void(Parameters&)> Work;
    SHELL_STATUS* Outcome;
  };

  std::list<PROBE> Probes;
  SHELL_STATUS Outcome = SHELL_SUCCESS;
};
