// Encoding, reading and replacing the variable file.
#include "firmware/host/core/variable_file.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "firmware/host/core/core.h"
#include "firmware/host/linux.h"

namespace Host {
namespace {

// Turns the list of variables into the bytes of a file and back, and reads and replaces that file
// as a whole. Encoding and decoding touch no file, so the same format serves exports and imports
// in memory. One checksum covers all records, so damage anywhere makes the whole content invalid.
// Replacing goes through a draft in the same folder, which is why reading already asks for a
// folder that can be written to.
constexpr uint64_t FileSignature = 0x5352'4156'5652'4F43;  // "CORVVARS"
constexpr off_t LargestFile = 64 << 20;

// Without packing, the compiler would pad this to 16 bytes, and the records would not begin at
// byte 12.
struct [[gnu::packed]] FILE_HEADER {
  uint64_t Signature;
  uint32_t Crc;
};

struct RECORD_HEADER {
  EFI_GUID Vendor;
  uint32_t Attributes;
  uint32_t NameSize;
  uint32_t DataSize;
};
static_assert(sizeof(FILE_HEADER) == 12 && sizeof(RECORD_HEADER) == 28);

Result<VARIABLE> ReadRecord(ByteReader& Reader) {
  auto Header = TRY(Reader.Read<RECORD_HEADER>());
  ByteView Name = TRY(Reader.Take(Header.NameSize));
  ByteView Data = TRY(Reader.Take(Header.DataSize));
  VARIABLE Variable{
      std::u16string(Name.size() / sizeof(char16_t), 0), Header.Vendor, Header.Attributes, {Data.begin(), Data.end()}};
  CopyBytes(WritableBytesOf(Variable.Name), Name);
  // An inner null would make a name that no terminated string can match. Empty data stands for
  // deletion in SetVariable, and volatile variables are never encoded, so neither belongs in a
  // file.
  if (Name.empty() || Name.size() % sizeof(char16_t) != 0 || Variable.Name.contains(u'\0') || Data.empty() ||
      !(Header.Attributes & EFI_VARIABLE_NON_VOLATILE))
    return EFI_VOLUME_CORRUPTED;
  return Variable;
}

// So that replacing the file leaves a link to it a link.
std::string FollowLinks(const std::string& Path) {
  char Resolved[PATH_MAX];
  return realpath(Path.c_str(), Resolved) ? Resolved : Path;
}

// Keeps the slash, so that "/vars" gives "/" and "a/vars" gives "a/".
std::string FolderOf(const std::string& Path) { return Path.contains('/') ? Path.substr(0, Path.rfind('/') + 1) : "."; }

}  // namespace

std::vector<uint8_t> EncodeVariables(const std::list<VARIABLE>& Variables) {
  // Leaves room for the file header, which can be filled in only when the records are there to be
  // checksummed. A variable with a name of two characters and three bytes of data adds 28 + 4 + 3
  // = 35 bytes.
  std::vector<uint8_t> Stored(sizeof(FILE_HEADER));
  for (auto& [Name, Vendor, Attributes, Data] : Variables) {
    if (!(Attributes & EFI_VARIABLE_NON_VOLATILE)) continue;
    RECORD_HEADER Header{Vendor, Attributes, static_cast<uint32_t>(BytesOf(Name).size()),
                         static_cast<uint32_t>(Data.size())};
    for (ByteView Piece : {BytesOf(Header), BytesOf(Name), BytesOf(Data)})
      Stored.insert(Stored.end(), Piece.begin(), Piece.end());
  }
  CopyBytes(Stored, BytesOf(FILE_HEADER{FileSignature, Crc32(BytesOf(Stored).subspan(sizeof(FILE_HEADER)))}));
  return Stored;
}

Result<std::list<VARIABLE>> DecodeVariables(ByteView Stored) {
  std::list<VARIABLE> Variables;
  if (Stored.empty()) return Variables;
  ByteReader Reader{Stored};
  auto Header = TRY(Reader.Read<FILE_HEADER>());
  // With the header read, the rest is just what the checksum covers, so this has to come before
  // any record is read.
  if (Header.Signature != FileSignature || Header.Crc != Crc32(Reader.Rest())) return EFI_VOLUME_CORRUPTED;
  while (!Reader.AtEnd()) Variables.push_back(TRY(ReadRecord(Reader)));
  return Variables;
}

std::expected<std::vector<uint8_t>, std::string> ReadVariableFile(const std::string& Path) {
  auto SystemError = [] { return std::unexpected<std::string>(strerror(errno)); };
  // Replacing needs to create a draft in this folder, so a folder that forbids it is reported now
  // and not at the first write.
  if (access(FolderOf(FollowLinks(Path)).c_str(), W_OK) != 0) return SystemError();
  // Without O_NONBLOCK, opening a FIFO would wait for a writer before the check for a regular file
  // could refuse it.
  Descriptor File{open(Path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)};
  if (!File && errno == ENOENT) return std::vector<uint8_t>{};
  if (!File) return SystemError();

  struct stat Facts{};
  if (fstat(File.Get(), &Facts) != 0 || !S_ISREG(Facts.st_mode) || Facts.st_size > LargestFile)
    return std::unexpected("not a variable file");
  std::vector<uint8_t> Content(Facts.st_size);
  if (OrEmpty(ReadFrom(File.Get(), 0, Content)) != Content.size()) return std::unexpected("cannot be read");
  return Content;
}

// A new file is for its owner's eyes only, as variables hold secrets; an old one keeps its mode.
bool ReplaceVariableFile(const std::string& Path, ByteView Content) {
  const std::string Target = FollowLinks(Path);
  // The draft lies beside its target because rename cannot cross file systems.
  std::string DraftPath = Target + ".XXXXXX";
  Descriptor Draft{mkostemp(DraftPath.data(), O_CLOEXEC)};
  if (!Draft) return false;
  if (struct stat Old{}; stat(Target.c_str(), &Old) == 0) fchmod(Draft.Get(), Old.st_mode & ACCESSPERMS);
  size_t Written = 0;
  // The data has to reach the disk before the rename, or a power failure could leave the name on
  // incomplete content.
  if (WriteTo(Draft.Get(), 0, Content, Written) && fdatasync(Draft.Get()) == 0 &&
      rename(DraftPath.c_str(), Target.c_str()) == 0)
    return true;
  unlink(DraftPath.c_str());
  return false;
}

}  // namespace Host
