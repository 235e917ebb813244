// The file explorer: the user walks the volumes and picks an image, or makes a new file or folder.
#pragma once

#include "frontpage/file_explorer/entries.h"
#include "frontpage/string_pool.h"

// Whoever wants a file.
class FileChooser {
 public:
  // Answers whether the explorer may close.
  virtual Result<bool> OnFileChosen(DevicePathView Path) = 0;

 protected:
  ~FileChooser() = default;
};

class FileExplorer : public FormSet {
 public:
  FileExplorer();

  // Yields the path of what was picked or made last; an empty one if there is none. Without a chooser, the first file
  // that is picked closes the explorer.
  Result<DevicePath> PickFileWithExplorer(FileChooser* Chooser);

 private:
  // What lasts while the explorer is shown.
  struct RUN {
    FileChooser* Chooser = nullptr;
    FILE_ENTRY Directory;  // without a volume while the volumes are listed
    Vector<FILE_ENTRY> Entries;
    size_t FirstShown = 0;
    size_t ShownCount = 0;
    size_t QuestionBase = 0;
    String NewFileName;
    String NewFolderName;
    DevicePath Picked;
  };

  EFI_STATUS Callback(EFI_BROWSER_ACTION Action, EFI_QUESTION_ID Question, EFI_IFR_TYPE_VALUE* Value,
                      EFI_BROWSER_ACTION_REQUEST* ActionRequest) override;
  Result<> OnChanging(EFI_QUESTION_ID Question);
  Result<bool> OnChanged(EFI_QUESTION_ID Question, const EFI_IFR_TYPE_VALUE& Value);

  FILE_ENTRY* FindEntry(EFI_QUESTION_ID Question);
  Result<> EnterDirectory(FILE_ENTRY Directory);
  Result<bool> PickFile(const FILE_ENTRY& Entry);
  Result<> ReadName(String& Name, EFI_STRING_ID Entered);
  Result<> Create(String& Name, bool IsFolder);

  Result<> RebuildList(size_t First);
  Result<> AppendCreateEntries(OPCODE_BUFFER& Opcodes);

  RUN Run;
  uint16_t CreateCounter = 0;
  StringPool Strings{*this};
};
