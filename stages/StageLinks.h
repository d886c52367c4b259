#pragma once
// The stages' calls into the app flow and the online services, bound in the app layer
// (app/StageLinks.cpp). Each goes through the manager's single instance and does nothing when it
// is absent (subsystem tests build partial scenes).
namespace stagelinks {

void showPlayPanel();  // ObjectMgr::SetObjectEnabled: play panel in place, list panel moved away
void reportScore();    // GameGoogleManager::ReportScore

}  // namespace stagelinks
