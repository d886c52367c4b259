#pragma once
// The app's answers to the calls the lower layers make upwards (game::BoardHooks and the others).
// Each goes through the manager's single instance and does nothing when it is absent, so a scene
// built in part behaves as before.
namespace app {

// Installs the app's hooks in every lower layer; repeated calls change nothing. The program calls
// it when it builds the game scene, and so does a test that builds part of a scene with app
// managers in it.
void installLayerHooks();

}  // namespace app
