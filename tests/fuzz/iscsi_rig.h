// What the two iSCSI fuzzers share: a controller whose target plays back a recording.
#pragma once

#include "network/iscsi/session/session.h"
#include "tests/fixture/test_machine.h"
#include "tests/iscsi/scripted_target.h"

// LogIn arms the target with a recording and then establishes a session on the controller, with
// the test settings and the given type of CHAP.
struct ISCSI_RIG : TestMachine {
  ISCSI_RIG() : TestMachine({.Volumes = 0}) {}

  Result<> LogIn(ISCSI_SESSION& Session, CHAP_TYPE Type, ByteView Recording) {
    const TEST_ISCSI_SETTINGS Settings;
    Session.Settings = Settings.Session;
    CopyBytes(Session.Chap.Raw(), BytesOf(Settings.Chap));
    Session.Chap.Type = Type;
    Target.Recording.emplace(Recording.begin(), Recording.end());
    // A rig serves many inputs in turn, so the connections of an earlier one must go.
    Target.Connections.clear();
    return EstablishSession(Session, Controller.Handle());
  }

  InstalledProtocol Controller =
      InstalledProtocol::Install<EFI_DEVICE_PATH_PROTOCOL>(nullptr, DevicePathView{}.Raw()).value();
  // Declared after Controller, whose handle its initializer reads.
  ScriptedTarget Target{Controller.Handle()};
};
