/*
 * Reads one shared game device through the platform layer and plays force effects on it. The first
 * Joystick opens and configures the device, later ones attach to the same one, and the count in
 * `users` decides when it is closed. A query polls first: raw values go into JoystickState, and
 * from there, scaled or packed, into the JoystickDevice fields that are answered. When setup
 * fails, the shared device remembers it, and the queries answer zero, false or null without
 * polling.
 */
#include "support/joystick.h"

#include <cmath>
#include <new>

#include "support/app_window.h"

namespace {

constexpr int32_t AXIS_RANGE = 8192;
constexpr int32_t AXIS_DEAD_ZONE = 1000;
// The device state format reads these buttons only.
constexpr int32_t FORMAT_BUTTONS = 4;

JoystickDevice* shared_device = nullptr;

const char* const JOYSTICK_ERRORS[2] = {"No errors have occured.", "Unable to initialize joystick object."};

platform::Joystick OpenFirst(bool attachedOnly) {
    int32_t n = platform::CountJoysticks(attachedOnly);
    for (int32_t i = 0; i < n; ++i)
        if (platform::Joystick j = platform::OpenJoystick(i, attachedOnly)) return j;
    return nullptr;
}

// Marks the device failed up front and clears the mark only after it has been acquired, so each
// early return leaves it unusable.
void InitialiseDevice(JoystickDevice& d) {
    JoystickState& s = d.state;
    s.failed = 1;
    s.device = OpenFirst(true);
    // A device that is not attached is considered only when no attached one opens.
    if (!s.device) s.device = OpenFirst(false);
    if (!s.device) return;
    platform::JoystickCaps caps;
    if (!platform::GetJoystickCaps(s.device, &caps)) return;
    s.buttonCount = caps.buttons;
    s.forceFeedback = caps.forceFeedback ? 1 : 0;
    if (!platform::SetJoystickCooperativeLevel(s.device, GetAppWindow(), s.forceFeedback != 0)) return;
    // Axes the device lacks refuse their settings; that is expected.
    for (int32_t axis = 0; axis < 6; ++axis) {
        // Poll divides by this same range to land in -1..1: a reading of 4096 becomes 0.5.
        platform::SetJoystickAxisRange(s.device, axis, -AXIS_RANGE, AXIS_RANGE);
        platform::SetJoystickDeadZone(s.device, axis, AXIS_DEAD_ZONE);
    }
    if (platform::AcquireJoystick(s.device)) s.failed = 0;
}

// Refreshes both copies of the state. When the poll fails it returns before writing, so the caller
// answers with the values of the last good poll, or zeros if there was none.
void Poll(JoystickDevice& d) {
    JoystickState& s = d.state;
    if (s.failed || !s.device) return;
    platform::JoystickState raw;
    int32_t result = platform::PollJoystick(s.device, &raw);
    if (result == platform::JOYSTICK_POLL_INPUT_LOST) {
        // There is no second poll here; fresh values have to wait for a later query.
        platform::AcquireJoystick(s.device);
        return;
    }
    if (result != platform::JOYSTICK_POLL_OK) return;
    s.x = raw.axes[0];
    s.y = raw.axes[1];
    for (int i = 0; i < 32; ++i) s.buttons[i] = i < FORMAT_BUTTONS ? raw.buttons[i] : 0;
    d.axes[0] = float(s.x) * (1.0f / AXIS_RANGE);
    d.axes[1] = float(s.y) * (1.0f / AXIS_RANGE);
    d.axes[2] = float(s.z) * (1.0f / AXIS_RANGE);
    d.axes[3] = float(s.rx) * (1.0f / AXIS_RANGE);
    d.axes[4] = float(s.ry) * (1.0f / AXIS_RANGE);
    d.axes[5] = float(s.rz) * (1.0f / AXIS_RANGE);
    // Rebuilt from zero so that released buttons drop out. Bit i stands for button i: buttons 0
    // and 2 held give 5.
    d.buttons = 0;
    for (int i = 0; i < 32; ++i)
        if (s.buttons[i]) d.buttons |= 1u << i;
}

// Owns its platform effect handle; deleting the object is what releases the effect.
class DeviceForceEffect : public ForceEffect {
public:
    explicit DeviceForceEffect(platform::JoystickEffect e) : effect(e), failed(e ? 0 : 1) {}
    ~DeviceForceEffect() override { platform::ReleaseJoystickEffect(effect); }
    void Start() override {
        if (!failed) platform::StartJoystickEffect(effect, 1);
    }
    void Stop() override { platform::StopJoystickEffect(effect); }
    bool IsPlaying() override {
        return (platform::GetJoystickEffectStatus(effect) & platform::JOYSTICK_EFFECT_PLAYING) != 0;
    }

private:
    platform::JoystickEffect effect;
    int32_t failed;
};

}  // namespace

// Converts to the device's units: magnitude 0.5 becomes 5000, a duration of 0.25 s becomes 250000
// microseconds, and a direction of 90 degrees gains a half turn and becomes 27000 hundredths.
// Nothing is clamped.
platform::JoystickEffectDesc MakeForceEffectDescription(const ForceEffectParams& p) {
    platform::JoystickEffectDesc d;
    d.kind = p.kind == FORCE_PERIODIC ? platform::JOYSTICK_EFFECT_PERIODIC : platform::JOYSTICK_EFFECT_CONSTANT;
    d.magnitude = int32_t(p.magnitude * 10000.0f);
    // These fields are set for a periodic effect only. At 50 Hz the period is 20000 microseconds.
    if (d.kind == platform::JOYSTICK_EFFECT_PERIODIC) {
        d.waveform = p.waveform;
        d.offset = 0;
        d.phase = 0;
        // A frequency of 0 would give no period at all; such an effect is refused below.
        d.periodUs = p.frequency > 0.0f ? uint32_t(std::lround(1.0 / double(p.frequency) * 1000000.0)) : 0;
    }
    d.durationUs = p.duration > 0.0f ? uint32_t(std::lround(double(p.duration) * 1000000.0)) : 0;
    d.samplePeriodUs = 0;
    d.gain = 10000;
    d.triggerButton = -1;
    d.axisCount = 2;
    d.direction[0] = int32_t(std::lround((double(p.direction) + 180.0) * 100.0));
    d.direction[1] = 0;
    return d;
}

Joystick::Joystick() { Attach(); }

Joystick::Joystick(int32_t value) {
    Attach();
    if (errorCode == 0) userValue = value;
}

// Joins the shared device, creating it if there is none. A device whose setup failed is still
// shared and counted, so later Joysticks get the same failure without a new try until the last one
// has gone.
void Joystick::Attach() {
    errorCode = JOYSTICK_INIT_FAILED;
    if (!shared_device) {
        shared_device = new (std::nothrow) JoystickDevice;
        if (!shared_device) return;
        InitialiseDevice(*shared_device);
        shared_device->failed = shared_device->state.failed;
        shared_device->buttonCount = shared_device->state.buttonCount;
        shared_device->forceFeedback = shared_device->state.forceFeedback;
    }
    // Every Joystick shares the device and keeps it alive.
    device = shared_device;
    ++device->users;
    if (!device->failed) errorCode = 0;
}

Joystick::~Joystick() {
    // Null when Attach ran out of memory, in which case nothing was counted.
    if (!device) return;
    // The device goes with the last Joystick, never from under another one.
    if (--device->users > 0) return;
    platform::CloseJoystick(device->state.device);
    if (shared_device == device) shared_device = nullptr;
    delete device;
}

const char* Joystick::GetErrorString() const { return LookupErrorText(JOYSTICK_ERRORS, 2, 600, errorCode); }

bool Joystick::IsJoystickReady() const { return device && errorCode == 0; }

// The index is not checked; the getters below pass 0 to 5.
float Joystick::Axis(int index) {
    if (!IsJoystickReady()) return 0.0f;
    Poll(*device);
    return device->axes[index];
}

float Joystick::GetJoystickAxisX() { return Axis(0); }
float Joystick::GetJoystickAxisY() { return Axis(1); }
float Joystick::GetJoystickAxisZ() { return Axis(2); }
float Joystick::GetJoystickAxisRx() { return Axis(3); }
float Joystick::GetJoystickAxisRy() { return Axis(4); }
float Joystick::GetJoystickAxisRz() { return Axis(5); }

uint32_t Joystick::GetJoystickButtons() {
    if (!IsJoystickReady()) return 0;
    Poll(*device);
    return device->buttons;
}

// One button of the mask is enough: mask 6 answers for button 1 or button 2.
bool Joystick::IsJoystickButtonDown(uint32_t mask) { return (GetJoystickButtons() & mask) != 0; }

int32_t Joystick::GetJoystickButtonCount() {
    if (!IsJoystickReady()) return 0;
    Poll(*device);
    return device->buttonCount;
}

bool Joystick::HasForceFeedback() {
    if (!IsJoystickReady()) return false;
    Poll(*device);
    return device->forceFeedback != 0;
}

// The caller owns the returned effect and must delete it.
ForceEffect* Joystick::CreateForceEffect(const ForceEffectParams& params) {
    if (!IsJoystickReady()) return nullptr;
    platform::JoystickEffectDesc desc = MakeForceEffectDescription(params);
    // The period is 0 for a frequency of 0 or less, and for one so high that it rounds away.
    if (desc.kind == platform::JOYSTICK_EFFECT_PERIODIC && desc.periodUs == 0) return nullptr;
    platform::JoystickEffect effect = platform::CreateJoystickEffect(device->state.device, desc);
    if (!effect) return nullptr;
    ForceEffect* result = new (std::nothrow) DeviceForceEffect(effect);
    if (!result) platform::ReleaseJoystickEffect(effect);
    return result;
}
