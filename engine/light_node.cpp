#include "engine/light_node.h"

#include <cmath>

#include "engine/inv_sqrt.h"

LightNode::LightNode() {
    kind = NODE_LIGHT;
    radius = range;
}

void LightNode::SetRange(float r) {
    range = r;
    radius = r;
    falloff = intensity / r;
}

void LightNode::SetIntensity(float i) {
    intensity = i;
    falloff = i / range;
}

void LightNode::Illuminate(const Vector3& p, const Vector3& n, Vector3& out) const {
    switch (lightKind) {
        case LIGHT_OFF: return;
        case LIGHT_DIRECTIONAL: {
            float k = localFrame.Row(2).Dot(n);
            // -0.0 counts as facing away.
            if (!std::signbit(k)) out = out.Plus(colour.Scaled(k));
            return;
        }
        default: {
            Vector3 toLight = localFrame.Row(3).Minus(p);
            float k = toLight.Dot(n);
            if (std::signbit(k)) return;
            float squared = toLight.LengthSquared();
            // The table covers positive normal floats; a light on the surface itself is as
            // bright as it gets and adds nothing more along a zero vector.
            if (!(squared >= 1.17549435e-38f)) return;
            float s = FastInverseSqrt(squared);
            float c = (s * intensity - falloff) * k;
            if (!std::signbit(c)) out = out.Plus(colour.Scaled(c));
            return;
        }
    }
}

DirectionalLight::DirectionalLight() {
    lightKind = LIGHT_DIRECTIONAL;
    boundsFlags &= ~uint32_t(BOUNDS_RANGE_LIMITED);
}

PointLight::PointLight() { lightKind = LIGHT_POINT; }
