// Free flight through a scene from the keyboard: velocities build up while keys are held
// and die away by damping.
#pragma once
#include <cstdint>

#include "engine/vector.h"
#include "platform/scan_code.h"

class CameraNode;
class Keyboard;

// The keys the fly camera reads.
enum FlyCameraKey : uint8_t {
    FLYKEY_Q = SCAN_Q,
    FLYKEY_W = SCAN_W,
    FLYKEY_E = SCAN_E,
    FLYKEY_A = SCAN_A,
    FLYKEY_Z = SCAN_Z,
    FLYKEY_X = SCAN_X,
    FLYKEY_LEFT_ALT = SCAN_LEFT_ALT,
    FLYKEY_SPACE = SCAN_SPACE,
    FLYKEY_UP = SCAN_UP,
    FLYKEY_LEFT = SCAN_LEFT,
    FLYKEY_RIGHT = SCAN_RIGHT,
    FLYKEY_DOWN = SCAN_DOWN,
};

class FlyCamera {
public:
    // Once per frame, from the keyboard's key-down table: turn (unless Alt is held) and move
    // the camera.
    void Update(const Keyboard* input, CameraNode* camera);
    // Z narrows the view, X widens it.
    void UpdateZoom(const Keyboard* input, CameraNode* camera);
    // The same on a key table of 256 flags by scan code.
    void Update(const uint8_t* keys, CameraNode* camera);
    void UpdateZoom(const uint8_t* keys, CameraNode* camera);

    Vector3 velocity;                               // world units per frame
    Vector3 moveAcceleration{0.04f, 0.04f, 0.06f};  // side, up, forward
    Vector3 angularVelocity;                        // pitch, yaw, roll; radians per frame
    Vector3 turnAcceleration{0.0006f, 0.0006f, 0.0008f};
    float moveDamping = 0.982f;
    float turnDamping = 0.97f;
};

extern FlyCamera fly_camera;
