#include "game/ScoreShow.h"

#include "engine/Scene.h"
#include "engine/SceneObject.h"
#include "engine/Widgets.h"

void ScoreShow::start() {
    if (lblscore != nullptr) lblscore->text = object().name();
    if (Spr1 != nullptr) Spr1->tint = {1, 0, 0, 1};
    if (Spr2 != nullptr) Spr2->tint = {0.9622642f, 0.8215557f, 0.8215557f, 1};
    startTime_ = scene().clock().time();
}

void ScoreShow::update() {
    object().translateWorld({0, moveSpeed * scene().clock().deltaTime(), 0});
    if (scene().clock().time() - startTime_ > kLifeSeconds) object().destroy();
}
