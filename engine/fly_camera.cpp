/*
 * Turns held keys into linear and angular velocities that persist between calls, applies them to a
 * camera and then damps them. The Keyboard overloads pass the key table, or null, to the overloads
 * that do the work. The rotation is updated before the thrust axes are read, so movement follows
 * the new orientation. Nothing is scaled by elapsed time, so speed depends on how often Update is
 * called.
 */
#include "engine/fly_camera.h"

#include "engine/camera_node.h"
#include "support/keyboard.h"

constinit FlyCamera fly_camera;

void FlyCamera::Update(const Keyboard* input, CameraNode* camera) {
    Update(input ? static_cast<const uint8_t*>(input->keys) : nullptr, camera);
}

void FlyCamera::UpdateZoom(const Keyboard* input, CameraNode* camera) {
    UpdateZoom(input ? static_cast<const uint8_t*>(input->keys) : nullptr, camera);
}

void FlyCamera::Update(const uint8_t* keys, CameraNode* camera) {
    if (!keys || !camera) return;
    auto held = [keys](uint8_t key) { return keys[key] != 0; };
    bool alt = held(FLYKEY_LEFT_ALT);

    if (!alt) {
        if (held(FLYKEY_LEFT)) angularVelocity.y -= turnAcceleration.y;
        if (held(FLYKEY_RIGHT)) angularVelocity.y += turnAcceleration.y;
        if (held(FLYKEY_UP)) angularVelocity.x += turnAcceleration.x;
        if (held(FLYKEY_DOWN)) angularVelocity.x -= turnAcceleration.x;
        if (held(FLYKEY_E)) angularVelocity.z -= turnAcceleration.z;
        if (held(FLYKEY_W)) angularVelocity.z += turnAcceleration.z;
    }

    // R x rotation (R applied first, in the camera's own frame), formed through the
    // inverses so that the translation row stays as it is.
    Matrix4 turn;
    turn.SetRotation(angularVelocity.x, angularVelocity.y, angularVelocity.z);
    Matrix4 product = MatrixProduct(InverseRotation(camera->rotation), InverseRotation(turn));
    product.Invert3x3();
    camera->rotation.AssignRotation(product);

    Vector3 side = camera->rotation.Row(0).Scaled(moveAcceleration.x);
    Vector3 up = camera->rotation.Row(1).Scaled(moveAcceleration.y);
    Vector3 forward = camera->rotation.Row(2).Scaled(moveAcceleration.z);

    if (held(FLYKEY_Q)) velocity = velocity.Plus(forward);
    if (held(FLYKEY_A)) velocity = velocity.Minus(forward);
    if (alt) {
        if (held(FLYKEY_LEFT)) velocity = velocity.Minus(side);
        if (held(FLYKEY_RIGHT)) velocity = velocity.Plus(side);
        if (held(FLYKEY_UP)) velocity = velocity.Plus(up);
        if (held(FLYKEY_DOWN)) velocity = velocity.Minus(up);
    }
    // Tested after the thrust keys, so it cancels this frame's thrust as well; the turning goes
    // on.
    if (held(FLYKEY_SPACE)) velocity = Vector3(0, 0, 0);

    camera->position = camera->position.Plus(velocity);
    // Damping after the move gives a held key a limit of acceleration / (1 - damping): forward,
    // 0.06 / 0.018 is about 3.3 units a frame.
    velocity.ScaleBy(moveDamping);
    angularVelocity.ScaleBy(turnDamping);
}

void FlyCamera::UpdateZoom(const uint8_t* keys, CameraNode* camera) {
    if (!keys || !camera) return;
    if (keys[FLYKEY_Z]) camera->SetFieldOfView(camera->fieldOfView * 1.02f);
    if (keys[FLYKEY_X]) camera->SetFieldOfView(camera->fieldOfView * 0.98f);
}
