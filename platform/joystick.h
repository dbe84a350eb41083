// Joysticks on SDL's joystick interface, with force effects on its haptic interface (or on
// the device's rumble motors where it has no haptic device). Axis values come out in the
// range and with the dead zone the caller sets per axis.
#pragma once
#include <cstdint>

#include "platform/window.h"

namespace platform {

struct JoystickRecord;
struct JoystickEffectRecord;
using Joystick = JoystickRecord*;
using JoystickEffect = JoystickEffectRecord*;

constexpr int32_t JOYSTICK_AXES = 6;  // X, Y, Z, Rx, Ry, Rz
constexpr int32_t JOYSTICK_BUTTONS = 32;

struct JoystickCaps {
    int32_t axes = 0;
    int32_t buttons = 0;
    bool forceFeedback = false;
};

// The state as polled: axes in the range set for them (0 for axes the device lacks), one
// byte per button (0x80 down).
struct JoystickState {
    int32_t axes[JOYSTICK_AXES] = {};
    uint8_t buttons[JOYSTICK_BUTTONS] = {};
};

enum JoystickPollResult : int32_t { JOYSTICK_POLL_OK = 0, JOYSTICK_POLL_INPUT_LOST = 1, JOYSTICK_POLL_FAILED = 2 };

// Joysticks known now (starts SDL's joystick support on first use); the attached ones
// come first in the count.
int32_t CountJoysticks(bool attachedOnly);
Joystick OpenJoystick(int32_t index, bool attachedOnly);
void CloseJoystick(Joystick joystick);
bool GetJoystickCaps(Joystick joystick, JoystickCaps* caps);
// Exclusive use is asked for with force feedback; fails without a window.
bool SetJoystickCooperativeLevel(Joystick joystick, Window window, bool exclusive);
// Range and dead zone (in ten-thousandths of the half range) of axis 0..5; false for an
// axis the device lacks.
bool SetJoystickAxisRange(Joystick joystick, int32_t axis, int32_t minimum, int32_t maximum);
bool SetJoystickDeadZone(Joystick joystick, int32_t axis, int32_t deadZone);
// Input flows only while acquired; a detached device cannot be acquired.
bool AcquireJoystick(Joystick joystick);
bool UnacquireJoystick(Joystick joystick);
// Reads the current state; INPUT_LOST when the device is gone or no longer acquired.
int32_t PollJoystick(Joystick joystick, JoystickState* state);

enum JoystickEffectKind : int32_t { JOYSTICK_EFFECT_CONSTANT = 0, JOYSTICK_EFFECT_PERIODIC = 1 };
enum JoystickWaveform : int32_t {
    JOYSTICK_WAVE_SQUARE = 0,
    JOYSTICK_WAVE_SINE = 1,
    JOYSTICK_WAVE_TRIANGLE = 2,
    JOYSTICK_WAVE_SAWTOOTH_UP = 3,
    JOYSTICK_WAVE_SAWTOOTH_DOWN = 4,
};

// An effect in the units the device interface takes.
struct JoystickEffectDesc {
    int32_t kind = JOYSTICK_EFFECT_CONSTANT;
    int32_t waveform = JOYSTICK_WAVE_SINE;
    int32_t magnitude = 0;  // 0..10000
    int32_t offset = 0;     // periodic only
    uint32_t phase = 0;     // periodic only, hundredths of a degree
    uint32_t periodUs = 0;  // periodic only
    uint32_t durationUs = 0;
    uint32_t samplePeriodUs = 0;
    uint32_t gain = 10000;
    int32_t triggerButton = -1;     // none
    int32_t axisCount = 2;          // X and Y
    int32_t direction[2] = {0, 0};  // polar: hundredths of a degree, then 0
};

constexpr uint32_t JOYSTICK_EFFECT_PLAYING = 0x1;

JoystickEffect CreateJoystickEffect(Joystick joystick, const JoystickEffectDesc& desc);
bool StartJoystickEffect(JoystickEffect effect, uint32_t iterations);
bool StopJoystickEffect(JoystickEffect effect);
uint32_t GetJoystickEffectStatus(JoystickEffect effect);
void ReleaseJoystickEffect(JoystickEffect effect);

}  // namespace platform
