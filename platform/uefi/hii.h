// The Human Interface Infrastructure: packages and string blocks (UEFI 2.10, 33.3), the string and database protocols
// (34.3, 34.8), and configuration routing, configuration access and the form browser (35).
#pragma once

#include "platform/uefi/types.h"

struct EFI_DEVICE_PATH_PROTOCOL;
struct EFI_FONT_INFO;
struct EFI_HII_KEYBOARD_LAYOUT;
union EFI_IFR_TYPE_VALUE;

using EFI_STRING = char16_t*;
using EFI_QUESTION_ID = uint16_t;
using EFI_FORM_ID = uint16_t;
using EFI_VARSTORE_ID = uint16_t;

struct [[gnu::packed]] EFI_HII_PACKAGE_LIST_HEADER {
  EFI_GUID PackageListGuid;
  uint32_t PackageLength;  // of the whole list, this header and the end package included
};
static_assert(sizeof(EFI_HII_PACKAGE_LIST_HEADER) == 20);

// On an image that carries a package list as a resource; its interface is that list (UEFI 2.10, 7.4.1).
inline constexpr EFI_GUID EFI_HII_PACKAGE_LIST_PROTOCOL_GUID = "6A1EE763-D47A-43B4-AABE-EF1DE2AB56FC"_guid;

struct [[gnu::packed]] EFI_HII_PACKAGE_HEADER {
  uint32_t Length : 24;  // this header included
  uint32_t Type : 8;
};
static_assert(sizeof(EFI_HII_PACKAGE_HEADER) == 4);

enum EFI_HII_PACKAGE_TYPE : uint8_t {
  EFI_HII_PACKAGE_TYPE_ALL = 0x00,
  EFI_HII_PACKAGE_TYPE_GUID = 0x01,
  EFI_HII_PACKAGE_FORMS = 0x02,
  EFI_HII_PACKAGE_STRINGS = 0x04,
  EFI_HII_PACKAGE_FONTS = 0x05,
  EFI_HII_PACKAGE_IMAGES = 0x06,
  EFI_HII_PACKAGE_SIMPLE_FONTS = 0x07,
  EFI_HII_PACKAGE_DEVICE_PATH = 0x08,
  EFI_HII_PACKAGE_KEYBOARD_LAYOUT = 0x09,
  EFI_HII_PACKAGE_ANIMATIONS = 0x0A,
  EFI_HII_PACKAGE_END = 0xDF,
};

struct [[gnu::packed]] EFI_HII_STRING_PACKAGE_HDR {
  EFI_HII_PACKAGE_HEADER Header;
  uint32_t HdrSize;
  uint32_t StringInfoOffset;  // where the string blocks begin
  char16_t LanguageWindow[16];
  EFI_STRING_ID LanguageName;
  char Language[1];  // an RFC 4646 code and its NUL
};
static_assert(sizeof(EFI_HII_STRING_PACKAGE_HDR) == 47 && offsetof(EFI_HII_STRING_PACKAGE_HDR, Language) == 46);

enum EFI_HII_STRING_BLOCK_TYPE : uint8_t {
  EFI_HII_SIBT_END = 0x00,
  EFI_HII_SIBT_STRING_SCSU = 0x10,
  EFI_HII_SIBT_STRING_SCSU_FONT = 0x11,
  EFI_HII_SIBT_STRINGS_SCSU = 0x12,
  EFI_HII_SIBT_STRINGS_SCSU_FONT = 0x13,
  EFI_HII_SIBT_STRING_UCS2 = 0x14,
  EFI_HII_SIBT_STRING_UCS2_FONT = 0x15,
  EFI_HII_SIBT_STRINGS_UCS2 = 0x16,
  EFI_HII_SIBT_STRINGS_UCS2_FONT = 0x17,
  EFI_HII_SIBT_DUPLICATE = 0x20,
  EFI_HII_SIBT_SKIP2 = 0x21,
  EFI_HII_SIBT_SKIP1 = 0x22,
  EFI_HII_SIBT_EXT1 = 0x30,
  EFI_HII_SIBT_EXT2 = 0x31,
  EFI_HII_SIBT_EXT4 = 0x32,
  EFI_HII_SIBT_FONT = 0x40,
};

struct EFI_HII_STRING_PROTOCOL {
  static constexpr EFI_GUID Guid = "0FD96974-23AA-4CDC-B9CB-98D17750322A"_guid;

  EFI_STATUS (*NewString)(const EFI_HII_STRING_PROTOCOL* This, EFI_HII_HANDLE PackageList, EFI_STRING_ID* StringId,
                          const char* Language, const char16_t* LanguageName, const char16_t* String,
                          const EFI_FONT_INFO* StringFontInfo);
  EFI_STATUS (*GetString)(const EFI_HII_STRING_PROTOCOL* This, const char* Language, EFI_HII_HANDLE PackageList,
                          EFI_STRING_ID StringId, char16_t* String, size_t* StringSize, EFI_FONT_INFO** StringFontInfo);
  EFI_STATUS (*SetString)(const EFI_HII_STRING_PROTOCOL* This, EFI_HII_HANDLE PackageList, EFI_STRING_ID StringId,
                          const char* Language, const char16_t* String, const EFI_FONT_INFO* StringFontInfo);
  EFI_STATUS (*GetLanguages)(const EFI_HII_STRING_PROTOCOL* This, EFI_HII_HANDLE PackageList, char* Languages,
                             size_t* LanguagesSize);
  EFI_STATUS (*GetSecondaryLanguages)(const EFI_HII_STRING_PROTOCOL* This, EFI_HII_HANDLE PackageList,
                                      const char* PrimaryLanguage, char* SecondaryLanguages,
                                      size_t* SecondaryLanguagesSize);
};
static_assert(sizeof(EFI_HII_STRING_PROTOCOL) == 40);

enum EFI_HII_DATABASE_NOTIFY_TYPE : size_t {
  EFI_HII_DATABASE_NOTIFY_NEW_PACK = 1,
  EFI_HII_DATABASE_NOTIFY_REMOVE_PACK = 2,
  EFI_HII_DATABASE_NOTIFY_EXPORT_PACK = 4,
  EFI_HII_DATABASE_NOTIFY_ADD_PACK = 8,
};

using EFI_HII_DATABASE_NOTIFY = EFI_STATUS (*)(uint8_t PackageType, const EFI_GUID* PackageGuid,
                                               const EFI_HII_PACKAGE_HEADER* Package, EFI_HII_HANDLE Handle,
                                               EFI_HII_DATABASE_NOTIFY_TYPE NotifyType);

struct EFI_HII_DATABASE_PROTOCOL {
  static constexpr EFI_GUID Guid = "EF9FC172-A1B2-4693-B327-6D32FC416042"_guid;

  EFI_STATUS (*NewPackageList)(const EFI_HII_DATABASE_PROTOCOL* This, const EFI_HII_PACKAGE_LIST_HEADER* PackageList,
                               EFI_HANDLE DriverHandle, EFI_HII_HANDLE* Handle);
  EFI_STATUS (*RemovePackageList)(const EFI_HII_DATABASE_PROTOCOL* This, EFI_HII_HANDLE Handle);
  EFI_STATUS (*UpdatePackageList)(const EFI_HII_DATABASE_PROTOCOL* This, EFI_HII_HANDLE Handle,
                                  const EFI_HII_PACKAGE_LIST_HEADER* PackageList);
  EFI_STATUS (*ListPackageLists)(const EFI_HII_DATABASE_PROTOCOL* This, uint8_t PackageType,
                                 const EFI_GUID* PackageGuid, size_t* HandleBufferLength, EFI_HII_HANDLE* Handle);
  EFI_STATUS (*ExportPackageLists)(const EFI_HII_DATABASE_PROTOCOL* This, EFI_HII_HANDLE Handle, size_t* BufferSize,
                                   EFI_HII_PACKAGE_LIST_HEADER* Buffer);
  EFI_STATUS (*RegisterPackageNotify)(const EFI_HII_DATABASE_PROTOCOL* This, uint8_t PackageType,
                                      const EFI_GUID* PackageGuid, EFI_HII_DATABASE_NOTIFY PackageNotifyFn,
                                      EFI_HII_DATABASE_NOTIFY_TYPE NotifyType, EFI_HANDLE* NotifyHandle);
  EFI_STATUS (*UnregisterPackageNotify)(const EFI_HII_DATABASE_PROTOCOL* This, EFI_HANDLE NotificationHandle);
  EFI_STATUS (*FindKeyboardLayouts)(const EFI_HII_DATABASE_PROTOCOL* This, uint16_t* KeyGuidBufferLength,
                                    EFI_GUID* KeyGuidBuffer);
  EFI_STATUS (*GetKeyboardLayout)(const EFI_HII_DATABASE_PROTOCOL* This, const EFI_GUID* KeyGuid,
                                  uint16_t* KeyboardLayoutLength, EFI_HII_KEYBOARD_LAYOUT* KeyboardLayout);
  EFI_STATUS (*SetKeyboardLayout)(const EFI_HII_DATABASE_PROTOCOL* This, const EFI_GUID* KeyGuid);
  EFI_STATUS (*GetPackageListHandle)(const EFI_HII_DATABASE_PROTOCOL* This, EFI_HII_HANDLE PackageListHandle,
                                     EFI_HANDLE* DriverHandle);
};
static_assert(sizeof(EFI_HII_DATABASE_PROTOCOL) == 88);

struct EFI_HII_CONFIG_ROUTING_PROTOCOL {
  static constexpr EFI_GUID Guid = "587E72D7-CC50-4F79-8209-CA291FC1A10F"_guid;

  EFI_STATUS (*ExtractConfig)(const EFI_HII_CONFIG_ROUTING_PROTOCOL* This, const char16_t* Request,
                              const char16_t** Progress, char16_t** Results);
  EFI_STATUS (*ExportConfig)(const EFI_HII_CONFIG_ROUTING_PROTOCOL* This, char16_t** Results);
  EFI_STATUS (*RouteConfig)(const EFI_HII_CONFIG_ROUTING_PROTOCOL* This, const char16_t* Configuration,
                            const char16_t** Progress);
  EFI_STATUS (*BlockToConfig)(const EFI_HII_CONFIG_ROUTING_PROTOCOL* This, const char16_t* ConfigRequest,
                              const uint8_t* Block, size_t BlockSize, char16_t** Config, const char16_t** Progress);
  EFI_STATUS (*ConfigToBlock)(const EFI_HII_CONFIG_ROUTING_PROTOCOL* This, const char16_t* ConfigResp, uint8_t* Block,
                              size_t* BlockSize, const char16_t** Progress);
  EFI_STATUS (*GetAltConfig)(const EFI_HII_CONFIG_ROUTING_PROTOCOL* This, const char16_t* ConfigResp,
                             const EFI_GUID* Guid, const char16_t* Name, const EFI_DEVICE_PATH_PROTOCOL* DevicePath,
                             const uint16_t* AltCfgId, char16_t** AltCfgResp);
};
static_assert(sizeof(EFI_HII_CONFIG_ROUTING_PROTOCOL) == 48);

enum EFI_BROWSER_ACTION : size_t {
  EFI_BROWSER_ACTION_CHANGING = 0,
  EFI_BROWSER_ACTION_CHANGED = 1,
  EFI_BROWSER_ACTION_RETRIEVE = 2,
  EFI_BROWSER_ACTION_FORM_OPEN = 3,
  EFI_BROWSER_ACTION_FORM_CLOSE = 4,
  EFI_BROWSER_ACTION_SUBMITTED = 5,
  EFI_BROWSER_ACTION_DEFAULT_STANDARD = 0x1000,
  EFI_BROWSER_ACTION_DEFAULT_MANUFACTURING = 0x1001,
  EFI_BROWSER_ACTION_DEFAULT_SAFE = 0x1002,
};

enum EFI_BROWSER_ACTION_REQUEST : size_t {
  EFI_BROWSER_ACTION_REQUEST_NONE = 0,
  EFI_BROWSER_ACTION_REQUEST_RESET = 1,
  EFI_BROWSER_ACTION_REQUEST_SUBMIT = 2,
  EFI_BROWSER_ACTION_REQUEST_EXIT = 3,
  EFI_BROWSER_ACTION_REQUEST_FORM_SUBMIT_EXIT = 4,
  EFI_BROWSER_ACTION_REQUEST_FORM_DISCARD_EXIT = 5,
  EFI_BROWSER_ACTION_REQUEST_FORM_APPLY = 6,
  EFI_BROWSER_ACTION_REQUEST_FORM_DISCARD = 7,
  EFI_BROWSER_ACTION_REQUEST_RECONNECT = 8,
  EFI_BROWSER_ACTION_REQUEST_QUESTION_APPLY = 9,
};

struct EFI_HII_CONFIG_ACCESS_PROTOCOL {
  static constexpr EFI_GUID Guid = "330D4706-F2A0-4E4F-A369-B66FA8D54385"_guid;

  EFI_STATUS (*ExtractConfig)(const EFI_HII_CONFIG_ACCESS_PROTOCOL* This, const char16_t* Request,
                              const char16_t** Progress, char16_t** Results);
  EFI_STATUS (*RouteConfig)(const EFI_HII_CONFIG_ACCESS_PROTOCOL* This, const char16_t* Configuration,
                            const char16_t** Progress);
  EFI_STATUS (*Callback)(const EFI_HII_CONFIG_ACCESS_PROTOCOL* This, EFI_BROWSER_ACTION Action,
                         EFI_QUESTION_ID QuestionId, uint8_t Type, EFI_IFR_TYPE_VALUE* Value,
                         EFI_BROWSER_ACTION_REQUEST* ActionRequest);
};
static_assert(sizeof(EFI_HII_CONFIG_ACCESS_PROTOCOL) == 24);

// The class of the form sets that a platform's set-up pages list.
inline constexpr EFI_GUID EFI_HII_PLATFORM_SETUP_FORMSET_GUID = "93039971-8545-4B04-B45E-32EB8326040E"_guid;

struct EFI_SCREEN_DESCRIPTOR {
  size_t LeftColumn;
  size_t RightColumn;
  size_t TopRow;
  size_t BottomRow;
};

struct EFI_FORM_BROWSER2_PROTOCOL {
  static constexpr EFI_GUID Guid = "B9D4C360-BCFB-4F9B-9298-53C136982258"_guid;

  EFI_STATUS (*SendForm)(const EFI_FORM_BROWSER2_PROTOCOL* This, const EFI_HII_HANDLE* Handles, size_t HandleCount,
                         const EFI_GUID* FormSetGuid, EFI_FORM_ID FormId, const EFI_SCREEN_DESCRIPTOR* ScreenDimensions,
                         EFI_BROWSER_ACTION_REQUEST* ActionRequest);
  EFI_STATUS (*BrowserCallback)(const EFI_FORM_BROWSER2_PROTOCOL* This, size_t* ResultsDataSize, char16_t* ResultsData,
                                bool RetrieveData, const EFI_GUID* VariableGuid, const char16_t* VariableName);
};
static_assert(sizeof(EFI_FORM_BROWSER2_PROTOCOL) == 16);

// A simple font's package is this header, the narrow glyphs and the wide ones (UEFI 2.10, 33.3.2).
struct EFI_HII_SIMPLE_FONT_PACKAGE_HDR {
  uint32_t LengthAndType;
  uint16_t NumberOfNarrowGlyphs;
  uint16_t NumberOfWideGlyphs;
};

inline constexpr size_t EFI_GLYPH_HEIGHT = 19;

struct EFI_NARROW_GLYPH {
  char16_t UnicodeWeight;
  uint8_t Attributes;
  uint8_t GlyphCol1[EFI_GLYPH_HEIGHT];  // rows from the top, the high bit on the left
};
static_assert(sizeof(EFI_HII_SIMPLE_FONT_PACKAGE_HDR) == 8 && sizeof(EFI_NARROW_GLYPH) == 22);
