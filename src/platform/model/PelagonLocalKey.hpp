/*
 * Declares the model layer's own key numbers through list macros. Each list applies its argument X
 * to the class C, a name and a number, once per row. The same list feeds the macro inside the
 * class body and the one after it, so both work from the same rows and a new key is one new row.
 */
#pragma once
// Keys that only the model layer uses, and the sub-keys of their values.
#include "platform/protocol/PelagonKey.hpp"

namespace Varnok::Pelagon::Model {

// clang-format off
#define PELAGON_LOCAL_KEYS(X, C) \
    X(C, QuorinProcessVariables, 0x0F03) \
    X(C, PulseInputConfiguration, 0x0044)
class PelagonLocalKey : public PelagonKey {
    PELAGON_KEY_CLASS(PelagonLocalKey, PELAGON_LOCAL_KEYS)
};
PELAGON_KEY_MEMBERS(PelagonLocalKey, PELAGON_LOCAL_KEYS)

// Parent key: QuorinProcessVariables 0x0F03.
#define PELAGON_QUORIN_PROCESS_VARIABLES_SUB_KEYS(X, C) \
    X(C, ChannelID, 0x01) \
    X(C, LegallyRelevantLockState, 0x02) \
    X(C, LegallyRelevantLatchState, 0x03) \
    X(C, LegallyRelevantRuntimeEventCounter, 0x04) \
    X(C, LegallyRelevantNominal32bitCrcApplication, 0x05) \
    X(C, LegallyRelevantRuntime32bitCrcApplication, 0x06) \
    X(C, LegallyRelevantNominal32bitCrcStatic, 0x07) \
    X(C, LegallyRelevantRuntime32bitCrcStatic, 0x08)
class QuorinProcessVariablesSubKey : public PelagonKey {
    // A sub-key number has meaning only under its parent key: 0x02 is LegallyRelevantLockState
    // here but MeterReading in PulseInputConfigurationSubKey, so the class used must match the
    // parent.
    PELAGON_KEY_CLASS(QuorinProcessVariablesSubKey, PELAGON_QUORIN_PROCESS_VARIABLES_SUB_KEYS)
};
PELAGON_KEY_MEMBERS(QuorinProcessVariablesSubKey, PELAGON_QUORIN_PROCESS_VARIABLES_SUB_KEYS)

// Parent key: PulseInputConfiguration 0x0044.
#define PELAGON_PULSE_INPUT_CONFIGURATION_SUB_KEYS(X, C) \
    X(C, ChannelID, 0x01) \
    X(C, MeterReading, 0x02) \
    X(C, Reserved, 0x03) \
    X(C, DialCount, 0x04) \
    X(C, MinimumWidth, 0x05) \
    X(C, MaximumWidth, 0x06) \
    X(C, LastWidthCaptured, 0x07) \
    X(C, CutCableTamperDetect, 0x08)
class PulseInputConfigurationSubKey : public PelagonKey {
    PELAGON_KEY_CLASS(PulseInputConfigurationSubKey, PELAGON_PULSE_INPUT_CONFIGURATION_SUB_KEYS)
};
PELAGON_KEY_MEMBERS(PulseInputConfigurationSubKey, PELAGON_PULSE_INPUT_CONFIGURATION_SUB_KEYS)
// clang-format on

}  // namespace Varnok::Pelagon::Model
