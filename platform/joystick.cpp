// Joysticks on SDL. Axis scaling and the dead zone are done here, so callers see the values
// in the range they asked for.
#include "platform/joystick.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/clock.h"
#include "platform/internal.h"

namespace platform {

// Opens SDL joysticks, polls them into scaled axis and button values, and plays force effects on
// them. An effect goes through SDL's haptic interface when the stick has a usable one and
// otherwise through its rumble motors. The stick lists its effects and each effect points back to
// its stick; closing the stick clears that pointer, so effect handles outlive it until they are
// released. A stick must be acquired before polling returns data.
struct JoystickRecord {
    SDL_Joystick* joystick = nullptr;
    SDL_Haptic* haptic = nullptr;
    bool rumble = false;
    bool acquired = false;
    int32_t axisCount = 0;
    int32_t buttonCount = 0;
    int32_t minimum[JOYSTICK_AXES] = {};
    int32_t maximum[JOYSTICK_AXES] = {};
    int32_t deadZone[JOYSTICK_AXES] = {};
    std::vector<JoystickEffect> effects;
};

// Keeps its own copy of the description, because the rumble path works out strength and duration
// at each start. hapticId stays -1 when nothing was uploaded to a haptic device.
struct JoystickEffectRecord {
    Joystick owner = nullptr;
    JoystickEffectDesc desc;
    int hapticId = -1;
    bool started = false;
    uint64_t endCounter = 0;
};

namespace {

// The kinds HapticType can produce; OpenJoystick drops a haptic device that supports none of them.
constexpr unsigned HAPTIC_KINDS =
    SDL_HAPTIC_CONSTANT | SDL_HAPTIC_SINE | SDL_HAPTIC_TRIANGLE | SDL_HAPTIC_SAWTOOTHUP | SDL_HAPTIC_SAWTOOTHDOWN;

bool Ready() {
    // The stick is read whether or not one of our windows has the keyboard focus: the
    // application window stays hidden until the render driver shows it.
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    return detail::EnsureSdl(SDL_INIT_JOYSTICK);
}

// Maps a raw reading to the caller's range. With range -1000..1000 and dead zone 2000, raw 16384
// is 0.5 of the travel; (0.5 - 0.2) / 0.8 = 0.375 gives 375.
int32_t ScaleAxis(const JoystickRecord& j, int axis, int16_t raw) {
    // The negative side has one step more, so each side is divided by its own limit and both ends
    // reach exactly 1.
    double f = raw >= 0 ? raw / 32767.0 : raw / 32768.0;
    double dz = std::clamp(j.deadZone[axis], 0, 10000) / 10000.0;
    double a = std::fabs(f);
    // Inside the dead zone the stick is centred; outside it the rest of the travel spans
    // the whole half range.
    double v = a <= dz || dz >= 1.0 ? 0.0 : std::copysign((a - dz) / (1.0 - dz), f);
    // Widened to double before adding, so extreme limits cannot overflow 32 bits.
    double centre = (double(j.minimum[axis]) + j.maximum[axis]) / 2.0;
    double half = (double(j.maximum[axis]) - j.minimum[axis]) / 2.0;
    return int32_t(std::lround(centre + v * half));
}

Uint16 HapticType(const JoystickEffectDesc& d) {
    if (d.kind == JOYSTICK_EFFECT_CONSTANT) return SDL_HAPTIC_CONSTANT;
    switch (d.waveform) {
        case JOYSTICK_WAVE_TRIANGLE: return SDL_HAPTIC_TRIANGLE;
        case JOYSTICK_WAVE_SAWTOOTH_UP: return SDL_HAPTIC_SAWTOOTHUP;
        case JOYSTICK_WAVE_SAWTOOTH_DOWN: return SDL_HAPTIC_SAWTOOTHDOWN;
        default: return SDL_HAPTIC_SINE;  // the haptic interface has no square wave
    }
}

// Gain can only weaken the level: 5000 at gain 5000 is 0.25 of full, 8192.
Sint16 HapticLevel(int32_t tenThousandths, uint32_t gain) {
    double v = std::clamp(tenThousandths, -10000, 10000) / 10000.0 * std::min(gain, 10000u) / 10000.0;
    return Sint16(std::lround(v * 32767.0));
}

// Whole milliseconds, rounded down and capped at 32767; anything under 1000 microseconds becomes
// 0.
Uint16 Milliseconds(uint32_t microseconds) { return Uint16(std::min<uint32_t>(microseconds / 1000, 0x7FFF)); }

bool MakeHapticEffect(const JoystickEffectDesc& d, SDL_HapticEffect* e) {
    *e = SDL_HapticEffect{};
    Uint16 type = HapticType(d);
    SDL_HapticDirection direction{};
    direction.type = SDL_HAPTIC_POLAR;
    // C++ remainders keep the sign, so a turn is added before the second one: -9000 becomes 27000,
    // the same heading within 0..35999.
    direction.dir[0] = ((d.direction[0] % 36000) + 36000) % 36000;
    Uint32 length = d.durationUs / 1000;
    if (type == SDL_HAPTIC_CONSTANT) {
        e->constant.type = type;
        e->constant.direction = direction;
        e->constant.length = length;
        e->constant.level = HapticLevel(d.magnitude, d.gain);
        // SDL's 0 means no trigger button, so buttons are passed counted from 1; a negative number
        // leaves the cleared 0.
        if (d.triggerButton >= 0) e->constant.button = Uint16(d.triggerButton + 1);
    } else {
        e->periodic.type = type;
        e->periodic.direction = direction;
        e->periodic.length = length;
        e->periodic.period = Milliseconds(d.periodUs);
        e->periodic.magnitude = HapticLevel(d.magnitude, d.gain);
        // Full gain on purpose of the call: the effect's gain scales the magnitude, not the
        // offset.
        e->periodic.offset = HapticLevel(d.offset, 10000);
        e->periodic.phase = Uint16(d.phase % 36000);
        if (d.triggerButton >= 0) e->periodic.button = Uint16(d.triggerButton + 1);
    }
    return true;
}

// False once CloseJoystick has cut the effect loose, which keeps the effect functions off a
// deleted stick.
bool Alive(JoystickEffect effect) { return effect && effect->owner && effect->owner->joystick; }

}  // namespace

int32_t CountJoysticks(bool) {
    if (!Ready()) return 0;
    // SDL lists attached devices only, so both enumerations see the same list.
    int n = SDL_NumJoysticks();
    // SDL reports an error as a negative number; callers see no joysticks.
    return n < 0 ? 0 : n;
}

// CountJoysticks also starts the joystick subsystem, so it must run before the open. The caller
// owns the record and ends it with CloseJoystick.
Joystick OpenJoystick(int32_t index, bool attachedOnly) {
    if (index < 0 || index >= CountJoysticks(attachedOnly)) return nullptr;
    SDL_Joystick* sdl = SDL_JoystickOpen(index);
    if (!sdl) return nullptr;
    auto* j = new JoystickRecord;
    j->joystick = sdl;
    // The clamp keeps later loops inside the fixed arrays and turns SDL's negative error result
    // into 0.
    j->axisCount = std::clamp(SDL_JoystickNumAxes(sdl), 0, JOYSTICK_AXES);
    j->buttonCount = std::clamp(SDL_JoystickNumButtons(sdl), 0, JOYSTICK_BUTTONS);
    for (int a = 0; a < JOYSTICK_AXES; ++a) {
        j->minimum[a] = -32768;
        j->maximum[a] = 32767;
    }
    // Force feedback is optional: if any step here fails, haptic stays null and the stick still
    // opens.
    if (SDL_JoystickIsHaptic(sdl) == SDL_TRUE && detail::EnsureSdl(SDL_INIT_HAPTIC)) {
        j->haptic = SDL_HapticOpenFromJoystick(sdl);
        if (j->haptic && (SDL_HapticQuery(j->haptic) & HAPTIC_KINDS) == 0) {
            SDL_HapticClose(j->haptic);
            j->haptic = nullptr;
        }
    }
    j->rumble = SDL_JoystickHasRumble(sdl) == SDL_TRUE;
    return j;
}

void CloseJoystick(Joystick joystick) {
    if (!joystick) return;
    // Effects are detached, not deleted; their holders must still call ReleaseJoystickEffect. This
    // has to happen while the haptic device and the stick are still open.
    for (JoystickEffect e : joystick->effects) {
        if (e->started && joystick->rumble && !joystick->haptic) SDL_JoystickRumble(joystick->joystick, 0, 0, 0);
        if (e->hapticId >= 0 && joystick->haptic) SDL_HapticDestroyEffect(joystick->haptic, e->hapticId);
        e->hapticId = -1;
        e->owner = nullptr;
    }
    if (joystick->haptic) SDL_HapticClose(joystick->haptic);
    if (joystick->joystick) SDL_JoystickClose(joystick->joystick);
    delete joystick;
}

bool GetJoystickCaps(Joystick joystick, JoystickCaps* caps) {
    if (!joystick || !caps) return false;
    caps->axes = joystick->axisCount;
    caps->buttons = joystick->buttonCount;
    caps->forceFeedback = joystick->haptic != nullptr || joystick->rumble;
    return true;
}

bool SetJoystickCooperativeLevel(Joystick joystick, Window window, bool) { return joystick && IsWindow(window); }

// An empty or reversed range is refused, so ScaleAxis always has a positive half range. The new
// range applies from the next poll.
bool SetJoystickAxisRange(Joystick joystick, int32_t axis, int32_t minimum, int32_t maximum) {
    if (!joystick || axis < 0 || axis >= joystick->axisCount || minimum >= maximum) return false;
    joystick->minimum[axis] = minimum;
    joystick->maximum[axis] = maximum;
    return true;
}

// In ten-thousandths of the travel to each side: 2000 ignores the inner fifth, 10000 keeps the
// axis centred.
bool SetJoystickDeadZone(Joystick joystick, int32_t axis, int32_t deadZone) {
    if (!joystick || axis < 0 || axis >= joystick->axisCount || deadZone < 0 || deadZone > 10000) return false;
    joystick->deadZone[axis] = deadZone;
    return true;
}

bool AcquireJoystick(Joystick joystick) {
    if (!joystick || SDL_JoystickGetAttached(joystick->joystick) != SDL_TRUE) return false;
    joystick->acquired = true;
    return true;
}

bool UnacquireJoystick(Joystick joystick) {
    if (!joystick) return false;
    joystick->acquired = false;
    return true;
}

int32_t PollJoystick(Joystick joystick, JoystickState* state) {
    if (!joystick || !state) return JOYSTICK_POLL_FAILED;
    // Refreshes SDL's readings here, so polling does not depend on events being fetched.
    SDL_JoystickUpdate();
    if (SDL_JoystickGetAttached(joystick->joystick) != SDL_TRUE) {
        // A lost stick also loses its acquisition, so the caller must acquire it again before data
        // flows. state is written only when the poll succeeds.
        joystick->acquired = false;
        return JOYSTICK_POLL_INPUT_LOST;
    }
    if (!joystick->acquired) return JOYSTICK_POLL_INPUT_LOST;
    *state = JoystickState{};
    for (int a = 0; a < joystick->axisCount; ++a)
        state->axes[a] = ScaleAxis(*joystick, a, SDL_JoystickGetAxis(joystick->joystick, a));
    for (int b = 0; b < joystick->buttonCount; ++b)
        state->buttons[b] = SDL_JoystickGetButton(joystick->joystick, b) ? 0x80 : 0;
    return JOYSTICK_POLL_OK;
}

JoystickEffect CreateJoystickEffect(Joystick joystick, const JoystickEffectDesc& desc) {
    if (!joystick || (!joystick->haptic && !joystick->rumble)) return nullptr;
    if (desc.kind != JOYSTICK_EFFECT_CONSTANT && desc.kind != JOYSTICK_EFFECT_PERIODIC) return nullptr;
    if (desc.kind == JOYSTICK_EFFECT_PERIODIC && (desc.waveform < 0 || desc.waveform > 4)) return nullptr;
    auto* e = new JoystickEffectRecord;
    e->owner = joystick;
    e->desc = desc;
    if (joystick->haptic) {
        SDL_HapticEffect effect;
        MakeHapticEffect(desc, &effect);
        e->hapticId = SDL_HapticNewEffect(joystick->haptic, &effect);
        if (e->hapticId < 0) {
            delete e;
            return nullptr;
        }
    }
    // Listed last, so a failed upload never leaves a deleted effect in the stick's list.
    joystick->effects.push_back(e);
    return e;
}

bool StartJoystickEffect(JoystickEffect effect, uint32_t iterations) {
    if (!Alive(effect) || iterations == 0) return false;
    Joystick j = effect->owner;
    // Widened first because 32 bits would not hold it: 5 seconds is already 5,000,000,000 ns.
    uint64_t durationNs = uint64_t(effect->desc.durationUs) * 1000u * iterations;
    if (j->haptic) {
        if (SDL_HapticRunEffect(j->haptic, effect->hapticId, iterations) != 0) return false;
    } else {
        // Rumble motors know only a strength: the magnitude scaled by the gain.
        double strength = std::clamp(std::abs(effect->desc.magnitude), 0, 10000) / 10000.0 *
                          std::min(effect->desc.gain, 10000u) / 10000.0;
        // Both motors get the same level and the sign is dropped: -5000 at full gain gives 32768.
        Uint16 level = Uint16(std::lround(strength * 65535.0));
        Uint32 ms = Uint32(std::min<uint64_t>(durationNs / 1000000u, 0xFFFF));
        if (SDL_JoystickRumble(j->joystick, level, level, ms) != 0) return false;
    }
    effect->started = true;
    // Set only after the device accepted the start; the status check uses it where the device
    // cannot report for itself.
    effect->endCounter = ReadCounter() + durationNs;
    return true;
}

// The rumble motors are shared by the stick's effects, so an effect that was not started leaves
// them alone.
bool StopJoystickEffect(JoystickEffect effect) {
    if (!Alive(effect)) return false;
    Joystick j = effect->owner;
    if (j->haptic)
        SDL_HapticStopEffect(j->haptic, effect->hapticId);
    else if (effect->started)
        SDL_JoystickRumble(j->joystick, 0, 0, 0);
    effect->started = false;
    return true;
}

uint32_t GetJoystickEffectStatus(JoystickEffect effect) {
    if (!Alive(effect) || !effect->started) return 0;
    Joystick j = effect->owner;
    // The device's own answer is preferred; otherwise the effect counts as playing until its
    // computed end.
    if (j->haptic && (SDL_HapticQuery(j->haptic) & SDL_HAPTIC_STATUS))
        return SDL_HapticGetEffectStatus(j->haptic, effect->hapticId) == 1 ? JOYSTICK_EFFECT_PLAYING : 0;
    if (ReadCounter() >= effect->endCounter) {
        effect->started = false;
        return 0;
    }
    return JOYSTICK_EFFECT_PLAYING;
}

void ReleaseJoystickEffect(JoystickEffect effect) {
    if (!effect) return;
    // After CloseJoystick the owner is null and only the record itself is left to free.
    if (Joystick j = effect->owner) {
        StopJoystickEffect(effect);
        if (j->haptic && effect->hapticId >= 0) SDL_HapticDestroyEffect(j->haptic, effect->hapticId);
        auto& list = j->effects;
        // Without this CloseJoystick would later walk over a freed effect.
        list.erase(std::remove(list.begin(), list.end(), effect), list.end());
    }
    delete effect;
}

}  // namespace platform
