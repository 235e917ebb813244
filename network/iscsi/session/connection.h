// A session's one connection, which carries whole protocol data units. There are no digests.
#pragma once

#include "network/iscsi/session/pdu.h"
#include "network/iscsi/session/tcp_stream.h"

struct RECEIVED_PDU {
  template <class Kind>
  Kind As() const {
    return std::bit_cast<Kind>(Header);
  }

  TARGET_HEADER Header;
  Bytes Data;
};

struct ISCSI_CONNECTION {
  // Sets the header's lengths, and pads the data.
  template <std::derived_from<PDU_START> Kind>
  Result<> Send(Kind Header, ByteView Data, ByteView AdditionalHeaders = {}) {
    static constexpr uint8_t Zeros[PduAlignment] = {};
    Header.SetLengths(AdditionalHeaders.size(), Data.size());
    return Stream.SendPacketOverTcp({BytesOf(Header), AdditionalHeaders, Data, {Zeros, PaddingAfter(Data.size())}});
  }

  // The time-out is in 100 ns, and 0 for none. The data of a Data-In are still to come when this returns: once its task
  // has checked the header, it has them put in their place or dropped.
  Result<RECEIVED_PDU> ReadIscsiPdu(uint64_t Timeout);
  Result<> ReadSegment(ByteSpan Place);
  Result<> DropSegment(size_t Length) { return Drop(Length + PaddingAfter(Length)); }

  TcpStream Stream;
  OpenedProtocol<EFI_TCP4_PROTOCOL> ChildUse;  // makes the pass-thru's handle a child of the stream's
  uint32_t ExpStatSN = 0;

 private:
  static size_t PaddingAfter(size_t Length) { return AlignUp(Length, PduAlignment) - Length; }
  Result<> Drop(size_t Length);
};
