#include "game/ParticleShow.h"

#include "engine/Scene.h"
#include "engine/SceneObject.h"

void ParticleShow::start() { startTime_ = scene().clock().time(); }

void ParticleShow::update() {
    if (scene().clock().time() - startTime_ > kLifeSeconds) object().destroy();
}
