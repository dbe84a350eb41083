// Free flight through a scene from the keyboard: velocities build up while keys are held
// and die away by damping.
#pragma once
#include <cstdint>

#include "engine/vector.h"

class CameraNode;
class Keyboard;

// PC set-1 scan codes the fly camera reads.
enum FlyCameraKey : uint8_t {
    FLYKEY_Q = 0x10,
    FLYKEY_W = 0x11,
    FLYKEY_E = 0x12,
    FLYKEY_A = 0x1E,
    FLYKEY_Z = 0x2C,
    FLYKEY_X = 0x2D,
    FLYKEY_LEFT_ALT = 0x38,
    FLYKEY_SPACE = 0x39,
    FLYKEY_UP = 0x48,
    FLYKEY_LEFT = 0x4B,
    FLYKEY_RIGHT = 0x4D,
    FLYKEY_DOWN = 0x50,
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

    Vector3 velocity;                                  // world units per frame
    Vector3 moveAcceleration{0.04f, 0.04f, 0.06f};     // side, up, forward
    Vector3 angularVelocity;                           // pitch, yaw, roll; radians per frame
    Vector3 turnAcceleration{0.0006f, 0.0006f, 0.0008f};
    float moveDamping = 0.982f;
    float turnDamping = 0.97f;
};

extern FlyCamera fly_camera;
