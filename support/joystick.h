// The joystick object: every Joystick shares one device, opened by the first and closed
// with the last. Queries poll the device; only X, Y and the first four buttons are read.
#pragma once
#include <cstdint>

#include "platform/joystick.h"
#include "support/error_object.h"

constexpr int32_t JOYSTICK_INIT_FAILED = 601;

// Raw values as the device reports them (range -8192..8192 with the dead zone applied).
struct JoystickState {
    platform::Joystick device = nullptr;
    int32_t x = 0, y = 0, z = 0, rx = 0, ry = 0, rz = 0;
    uint8_t buttons[32] = {};
    int32_t failed = 1;
    int32_t buttonCount = 0;
    int32_t forceFeedback = 0;
};

// What the queries answer, converted from the last poll.
struct JoystickDevice {
    float axes[6] = {};  // X, Y, Z, Rx, Ry, Rz, -1..1
    uint32_t buttons = 0;
    int32_t failed = 1;
    int32_t buttonCount = 0;
    int32_t forceFeedback = 0;
    int32_t users = 0;  // live Joystick objects pointing here
    JoystickState state;
};

enum ForceEffectKind : int32_t { FORCE_CONSTANT = 0, FORCE_PERIODIC = 1 };
enum ForceWaveform : int32_t {
    FORCE_SQUARE = 0,
    FORCE_SINE = 1,
    FORCE_TRIANGLE = 2,
    FORCE_SAWTOOTH_UP = 3,
    FORCE_SAWTOOTH_DOWN = 4,
};

struct ForceEffectParams {
    int32_t kind = FORCE_CONSTANT;
    int32_t waveform = FORCE_SINE;  // periodic effects only
    float direction = 0.0f;         // degrees
    float magnitude = 0.0f;         // 0..1
    float duration = 0.0f;          // seconds
    float frequency = 0.0f;         // Hz
};

class ForceEffect {
public:
    virtual ~ForceEffect() = default;
    // Plays once.
    virtual void Start() = 0;
    virtual void Stop() = 0;
    virtual bool IsPlaying() = 0;
};

// The device description of an effect.
platform::JoystickEffectDesc MakeForceEffectDescription(const ForceEffectParams& params);

class Joystick : public ErrorObject {
public:
    Joystick();
    explicit Joystick(int32_t userValue);
    ~Joystick() override;
    Joystick(const Joystick&) = delete;
    Joystick& operator=(const Joystick&) = delete;

    const char* GetErrorString() const override;

    float GetJoystickAxisX();
    float GetJoystickAxisY();
    float GetJoystickAxisZ();
    float GetJoystickAxisRx();
    float GetJoystickAxisRy();
    float GetJoystickAxisRz();
    uint32_t GetJoystickButtons();
    bool IsJoystickButtonDown(uint32_t mask);
    int32_t GetJoystickButtonCount();
    bool HasForceFeedback();
    bool IsJoystickReady() const;
    // Null unless the joystick is ready and the device takes the effect.
    ForceEffect* CreateForceEffect(const ForceEffectParams& params);

    JoystickDevice* device = nullptr;
    int32_t userValue = 0;

private:
    void Attach();
    float Axis(int index);
};
