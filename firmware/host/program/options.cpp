// The table of options, and the checks of their values.
#include "firmware/host/program/options.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <fstream>

#include "firmware/host/network/tap_wire.h"
#include "firmware/host/network/user_network.h"
#include "firmware/host/storage/file_disk.h"
#include "platform/image/launch_options.h"

namespace {

// What is wrong with a value; empty if nothing is.
using Complaint = std::string;

// The appended "/." makes access fail for a plain file, so only a readable folder is taken. An
// empty path is caught first: it would turn into "/." and pass as the root folder.
Complaint TakeFolder(OPTIONS& Options, const std::string& Path) {
  if (Path.empty() || access((Path + "/.").c_str(), R_OK) != 0) return std::strerror(Path.empty() ? ENOENT : errno);
  Options.Folders.push_back(Path);
  return {};
}

Complaint TakeDisk(OPTIONS& Options, const std::string& Path) {
  struct stat Status;
  if (access(Path.c_str(), R_OK) != 0 || stat(Path.c_str(), &Status) != 0) return std::strerror(errno);
  if (!S_ISREG(Status.st_mode)) return "Not a plain file";
  // FileDisk would present such a file as an empty drive, so it is refused here, where the user
  // still gets a message.
  if (Status.st_size < FileDisk::BlockSize) return "Smaller than one block of 512 bytes";
  Options.Disks.push_back(Path);
  return {};
}

Complaint TakeNetwork(OPTIONS& Options, const std::string& Value) {
  constexpr std::string_view TapPrefix = "tap:";
  // Network has three states: no value until --net is seen, null after "none", and a wire
  // otherwise. So "none" counts as given too, and a second --net after it fails.
  if (Options.Network) return "The option is given twice";
  if (Value == "none" || Value == "user") {
    Options.Network = Value == "user" ? std::make_shared<UserNetwork>() : nullptr;
    return {};
  }
  if (!Value.starts_with(TapPrefix)) return "Not one of user, tap:NAME and none";
  // The tap is opened during parsing, so a failure becomes this option's error. "tap:tap0" opens
  // "tap0".
  auto Tap = TapWire::Open(Value.substr(TapPrefix.size()));
  if (!Tap) return Tap.error();
  Options.Network = *Tap;
  return {};
}

// Field is the member that receives the result, and Parse turns the file's bytes into it or into
// an error text. Each instance has the plain signature that OPTION::Take points to.
template <auto Field, auto Parse>
Complaint TakeDump(OPTIONS& Options, const std::string& Path) {
  constexpr size_t LargestDump = 16 << 20;
  if (Options.*Field) return "The option is given twice";
  std::ifstream File{Path, std::ios::binary};
  std::string Content(LargestDump, '\0');
  // A file shorter than the buffer ends the read with eofbit and failbit, which is the normal
  // case, so only bad() counts as a read error.
  if (!File || File.read(Content.data(), LargestDump).bad()) return std::strerror(errno);
  // The end is noticed only if the read wanted more than the file had. A file of exactly 16 MiB
  // fills the buffer without that and is refused, so the largest accepted dump is one byte
  // smaller.
  if (!File.eof()) return "Too large for a dump";
  auto Dump = Parse(std::string_view{Content}.substr(0, File.gcount()));
  if (!Dump) return Dump.error();
  Options.*Field = *Dump;
  return {};
}

template <std::string OPTIONS::* Field>
Complaint TakeText(OPTIONS& Options, const std::string& Value) {
  // An empty member means that the option was not given, so an empty value could not be told from
  // a missing one by the next check.
  if (Value.empty()) return "The value is empty";
  if (!(Options.*Field).empty()) return "The option is given twice";
  Options.*Field = Value;
  return {};
}

template <bool OPTIONS::* Field>
Complaint TakeFlag(OPTIONS& Options, const std::string&) {
  Options.*Field = true;
  return {};
}

struct OPTION {
  std::string_view Name;
  std::string_view Value;  // empty for an option without one
  Complaint (*Take)(OPTIONS& Options, const std::string& Value);
  std::string_view Meaning;
  std::string_view Letter = {};  // a short form, as "-h"
};

constexpr OPTION KnownOptions[] = {
    {"--dir", "DIR", TakeFolder, "a folder as a volume; repeatable: FS0:, FS1: ..."},
    {"--disk", "FILE", TakeDisk, "a file as a block device; repeatable: BLK0:, BLK1: ..."},
    {"--vars", "FILE", TakeText<&OPTIONS::VariableFile>, "keeps non-volatile variables between runs"},
    {"--net", "user|tap:NAME|none", TakeNetwork, "eth0 on libslirp (the default), on a tap device, or absent"},
    {"--smbios", "FILE", TakeDump<&OPTIONS::Smbios, ParseSmbiosDump>,
     "the SMBIOS table, as dmidecode --dump-bin writes it"},
    {"--pci", "FILE", TakeDump<&OPTIONS::Pci, ParsePciDump>, "the PCI functions, as lspci -xxxx writes them"},
    {"--foyer", "", TakeFlag<&OPTIONS::Foyer>, "start Foyer in place of the Shell"},
    {"--images", "DIR", TakeText<&OPTIONS::Images>, "the folder of images to boot"},
    {"--help", "", TakeFlag<&OPTIONS::Help>, "show this text", "-h"},
};

// So that the Shell's splitter gives the argument back as it is.
std::string QuoteForShell(const std::string& Argument) {
  std::string Escaped;
  for (char Character : Argument) {
    // The caret escapes itself and the quote, inside quotes as well as outside. The argument a "b
    // becomes "a ^"b".
    if (Character == '^' || Character == '"') Escaped += '^';
    Escaped += Character;
  }
  // Without quotes an empty argument would vanish from the line, and one with a space would be
  // split.
  return Argument.empty() || Argument.contains(' ') ? '"' + Escaped + '"' : Escaped;
}

}  // namespace

std::expected<OPTIONS, std::string> ParseOptions(std::span<char* const> Arguments) {
  OPTIONS Options;
  for (auto Next = Arguments.begin(); Next != Arguments.end();) {
    std::string Name = *Next++;
    // Whatever follows is kept unread for the Shell, even words that look like options of this
    // program.
    if (Name == "--") {
      Options.StartOptions.assign(Next, Arguments.end());
      break;
    }
    auto* Option = std::ranges::find_if(KnownOptions, [&](const OPTION& Known) {
      // Without the test for an empty Letter, an empty argument would match the first option that
      // has no short form.
      return Name == Known.Name || (!Known.Letter.empty() && Name == Known.Letter);
    });
    if (Option == std::end(KnownOptions)) return std::unexpected{"unknown option '" + Name + "' (--help lists them)"};
    bool HasValue = !Option->Value.empty();
    if (HasValue && Next == Arguments.end()) return std::unexpected{Name + " needs a value"};
    // The next argument is the value whatever it looks like: "--vars --help" names a file
    // "--help".
    std::string Value = HasValue ? *Next++ : "";
    if (Complaint Wrong = Option->Take(Options, Value); !Wrong.empty())
      return std::unexpected{Name + " '" + Value + "': " + Wrong};
  }
  if (Options.Foyer && !Options.StartOptions.empty()) return std::unexpected{"--foyer takes no Shell start options"};
  return Options;
}

std::string DescribeOptions() {
  constexpr size_t MeaningColumn = 28;
  std::string Text = "usage: corvane [options] [-- Shell start options]\n\n";
  for (const OPTION& Option : KnownOptions) {
    std::string Letter = Option.Letter.empty() ? "" : std::string{Option.Letter} + ", ";
    std::string Line = "  " + Letter + std::string{Option.Name} + ' ' + std::string{Option.Value} + ' ';
    // The larger of the two sizes is used, so a long line is never cut. The --net line has 27
    // characters and gets one more space.
    Line.resize(std::max(Line.size(), MeaningColumn), ' ');
    Text += Line + std::string{Option.Meaning} + '\n';
  }
  return Text;
}

std::string LauncherOptions(const OPTIONS& Options) {
  std::string Line = Options.Foyer ? FoyerTask : ShellTask;
  for (const std::string& Argument : Options.StartOptions) Line += ' ' + QuoteForShell(Argument);
  return Line;
}
