// The members of the four protocols, which check their arguments and call in.
#include "pcd/protocols.h"

#include "pcd/values.h"
#include "platform/base/firmware.h"

namespace {

// A token that is narrower than the read gives its own bytes and zeros.
template <class T>
T Read(size_t LocalToken) {
  uint64_t Value = 0;
  CopyBytes(WritableBytesOf(Value).first(sizeof(T)), GetTokenValueAddress(LocalToken, sizeof(T)));
  return static_cast<T>(Value);
}

void* ReadPointer(size_t LocalToken) { return GetTokenValueAddress(LocalToken, 0).data(); }

template <auto ReadLocal>
auto InSpace(const EFI_GUID* Space, size_t Number) {
  return ReadLocal(Database.FindLocalTokenNumber(Space, Number));
}

template <class T>
EFI_STATUS Write(size_t LocalToken, T Value) {
  size_t Size = sizeof Value;
  return WriteTokenValue(LocalToken, &Value, Size, SET_KIND::FixedSize).Status();
}

template <class T>
EFI_STATUS WriteInSpace(const EFI_GUID* Space, size_t Number, T Value) {
  size_t Size = sizeof Value;
  return WriteTokenValueInSpace(Space, Number, &Value, Size, SET_KIND::FixedSize).Status();
}

EFI_STATUS WritePointer(size_t LocalToken, size_t* Size, void* Buffer) {
  if (!Size || (*Size && !Buffer)) return EFI_INVALID_PARAMETER;
  return WriteTokenValue(LocalToken, Buffer, *Size, SET_KIND::Pointer).Status();
}

EFI_STATUS WritePointerInSpace(const EFI_GUID* Space, size_t Number, size_t* Size, void* Buffer) {
  if (!Size || (*Size && !Buffer)) return EFI_INVALID_PARAMETER;
  return WriteTokenValueInSpace(Space, Number, Buffer, *Size, SET_KIND::Pointer).Status();
}

void SetSku(size_t SkuId) { Database.SetSku(SkuId); }
size_t GetSku() { return Database.Sku(); }

EFI_STATUS GetNextToken(const EFI_GUID* Space, size_t* Number) {
  return Number ? Database.GetNextToken(Space, *Number).Status() : EFI_INVALID_PARAMETER;
}

EFI_STATUS GetNextTokenSpace(const EFI_GUID** Space) {
  return Space ? Database.GetNextTokenSpace(*Space).Status() : EFI_INVALID_PARAMETER;
}

EFI_STATUS GetInfo(const EFI_GUID* Space, size_t Number, EFI_PCD_INFO* Info) {
  if (!Info) return EFI_INVALID_PARAMETER;
  *Info = TRY(Database.GetInfo(Space, Number));
  return EFI_SUCCESS;
}

constexpr EFI_PCD_PROTOCOL Pcd{
    .SetSku = SetSku,
    .Get8 = InSpace<Read<uint8_t>>,
    .Get16 = InSpace<Read<uint16_t>>,
    .Get32 = InSpace<Read<uint32_t>>,
    .Get64 = InSpace<Read<uint64_t>>,
    .GetPtr = InSpace<ReadPointer>,
    .GetBool = InSpace<Read<bool>>,
    .GetSize = InSpace<GetTokenSize>,
    .Set8 = WriteInSpace,
    .Set16 = WriteInSpace,
    .Set32 = WriteInSpace,
    .Set64 = WriteInSpace,
    .SetPtr = WritePointerInSpace,
    .SetBool = WriteInSpace,
    .CallbackOnSet = CallbackOnSet,
    .CancelCallback = CancelCallback,
    .GetNextToken = GetNextToken,
    .GetNextTokenSpace = GetNextTokenSpace,
};

constexpr PCD_TOKEN_ACCESS_PROTOCOL TokenAccess{
    .SelectSku = SetSku,
    .ReadUint8 = Read,
    .ReadUint16 = Read,
    .ReadUint32 = Read,
    .ReadUint64 = Read,
    .ReadPointer = ReadPointer,
    .ReadBoolean = Read,
    .ReadSize = GetTokenSize,
    .ReadUint8InSpace = Pcd.Get8,
    .ReadUint16InSpace = Pcd.Get16,
    .ReadUint32InSpace = Pcd.Get32,
    .ReadUint64InSpace = Pcd.Get64,
    .ReadPointerInSpace = Pcd.GetPtr,
    .ReadBooleanInSpace = Pcd.GetBool,
    .ReadSizeInSpace = Pcd.GetSize,
    .WriteUint8 = Write,
    .WriteUint16 = Write,
    .WriteUint32 = Write,
    .WriteUint64 = Write,
    .WritePointer = WritePointer,
    .WriteBoolean = Write,
    .WriteUint8InSpace = WriteInSpace,
    .WriteUint16InSpace = WriteInSpace,
    .WriteUint32InSpace = WriteInSpace,
    .WriteUint64InSpace = WriteInSpace,
    .WritePointerInSpace = WritePointerInSpace,
    .WriteBooleanInSpace = WriteInSpace,
    .RegisterSetCallback = CallbackOnSet,
    .UnregisterSetCallback = CancelCallback,
    .NextToken = GetNextToken,
    .NextTokenSpace = GetNextTokenSpace,
};

constexpr EFI_GET_PCD_INFO_PROTOCOL PcdInfo{.GetInfo = GetInfo, .GetSku = GetSku};

constexpr PCD_TOKEN_INFO_PROTOCOL TokenInfo{
    .DescribeToken = [](size_t LocalToken, EFI_PCD_INFO* Info) { return GetInfo(nullptr, LocalToken, Info); },
    .DescribeTokenInSpace = GetInfo,
    .ReadSku = GetSku,
};

}  // namespace

Result<> InstallPcdProtocols() {
  EFI_HANDLE Handle = nullptr;
  return BootServices->InstallMultipleProtocolInterfaces(&Handle, &TokenAccess.Guid, &TokenAccess, &Pcd.Guid, &Pcd,
                                                         &TokenInfo.Guid, &TokenInfo, &PcdInfo.Guid, &PcdInfo, nullptr);
}
