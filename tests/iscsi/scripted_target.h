// An iSCSI target that a test scripts. It stands on a controller in place of the TCP4 service, so there is no network
// between the two, and knows PDUs by the offsets of RFC 3720 alone.
#pragma once

#include <list>

#include "firmware/host/device.h"
#include "platform/base/device_path.h"
#include "platform/base/protocol.h"
#include "platform/uefi/tcp4.h"
#include "tests/fixture/iscsi_settings.h"

enum PDU_WORD {
  TaskTagAt = 16,
  TransferTagAt = 20,
  ExpectedLengthAt = 20,
  StatSnAt = 24,
  CmdSnAt = 24,
  ExpStatSnAt = 28,
  ExpCmdSnAt = 28,
  MaxCmdSnAt = 32,
  DataSnAt = 36,
  LoginStatusAt = 36,
  OffsetAt = 40,
  ReadResidualAt = 40,
  ResidualAt = 44,
  DesiredLengthAt = 44,
};

struct PDU {
  uint8_t Opcode() const { return Header[0] & 0x3F; }
  uint8_t& Flags() { return Header[1]; }
  uint32_t Word(size_t Offset) const { return *ReadAt<BigEndian<uint32_t>>(Header, Offset); }
  PDU& Set(size_t Offset, uint32_t Value);

  // The data as the keys of a login, with a blank after each pair. An empty value removes its key.
  std::string Text() const;
  std::string Key(const std::string& Name) const;
  PDU& SetKey(const std::string& Name, const std::string& Value);

  std::array<uint8_t, 48> Header{};
  std::string Additional;
  std::string Data;
};

class ScriptedTarget : public Host::Device, public EFI_TCP4_SERVICE_BINDING_PROTOCOL {
 public:
  enum class STALL { Never, Connecting, Sending, Closing };

  explicit ScriptedTarget(EFI_HANDLE Controller);
  ~ScriptedTarget() override;

  // With the task tag of the last command, and the numbers that are due.
  PDU Make(uint8_t Opcode, uint8_t Flags, std::string Data = {}) const;
  // Counts the PDU if it carries a status.
  void Send(PDU Pdu);

  // May change the response that a good target would give, or empty its header to withhold it.
  std::function<void(const PDU& Request, PDU& Response)> OnLogin = [](const PDU&, PDU&) {};
  // Gets each command and Data-Out.
  std::function<void(PDU& Request)> OnCommand = [this](PDU&) { Send(Make(0x21, 0x80)); };
  // In place of all that: what each connection receives before its end.
  std::optional<std::string> Recording;
  STALL Stalls = STALL::Never;

  std::vector<PDU> Received;
  std::vector<EFI_TCP4_ACCESS_POINT> Connections;

 private:
  class Socket;

  Result<> CreateChild(EFI_HANDLE* Child);
  Result<> DestroyChild(EFI_HANDLE Child);
  void Take(PDU Request);
  PDU AnswerLogin(const PDU& Request);

  EFI_HANDLE Controller;
  InstalledProtocol Installed;
  std::list<Socket> Sockets;
  std::string Outgoing;
  uint32_t StatSn = 0;
  uint32_t ExpCmdSn = 0;
  uint32_t TaskTag = 0;
};
