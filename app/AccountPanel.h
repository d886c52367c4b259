#pragma once
// The account screen, opened from the side menu: who is signed in, and with the server back end
// the name-and-password flows (give this account a name and password, sign in with them, sign
// out). With the local account it says that accounts need a server and offers only its close.
// What it shows of the account is read from the services client every frame; the screen keeps
// only the fields, the last message and whether a request is on its way.
#include <memory>
#include <string>

#include "engine/Component.h"
#include "engine/SingleInstance.h"

namespace engine {
class Button;
class Label;
class SceneObject;
class TextField;
}  // namespace engine

class AccountPanel : public engine::Component, public engine::SingleInstance<AccountPanel> {
public:
    // Set with the scene.
    engine::SceneObject* Window = nullptr;
    engine::SceneObject* ServerPart = nullptr;   // the fields and the account buttons
    engine::SceneObject* LocalNotice = nullptr;  // "Accounts need a server."
    engine::Label* LblUserCaption = nullptr;
    engine::Label* LblUser = nullptr;
    engine::Label* LblLoginName = nullptr;
    engine::Label* LblMessage = nullptr;
    engine::Label* LblCloudSave = nullptr;  // when the last cloud save was made, or why it failed
    engine::TextField* FieldName = nullptr;
    engine::TextField* FieldPassword = nullptr;
    engine::TextField* FieldDisplayName = nullptr;  // the name the header and the boards show
    engine::Button* BtnRename = nullptr;
    engine::SceneObject* DisplayNameCaption = nullptr;
    engine::Button* BtnGive = nullptr;
    engine::Button* BtnSignIn = nullptr;
    engine::Button* BtnSignOut = nullptr;
    engine::Button* BtnSignInDevice = nullptr;  // signed out: back to this device's own account
    engine::Button* BtnChooseCopy = nullptr;    // signed in: the chooser of this device's or the account's copy
    engine::Button* BtnRestoreCopy = nullptr;   // while a replaced copy is kept: brings it back, asked twice
    engine::Button* BtnClose = nullptr;

    void awake() override { registerInstance(this); }
    void update() override;

    void Show();
    void Close();  // the close button and the back key
    bool isShowing() const;
    bool busy() const { return busy_; }

    void GiveCredentials();
    void SignInWithPassword();
    void SignOut();
    void SignInDevice();
    void ChangeDisplayName();
    void ChooseCopy();  // closes the screen and opens the copy chooser
    // The first press says what comes back and asks again; the second brings the copy back.
    void RestoreCopy();
    bool restoreAsked() const { return restoreAsked_; }

private:
    bool fieldsFilled();
    void finish(const std::string& error, const char* success);
    void refresh();
    bool busy_ = false;
    bool restoreAsked_ = false;  // the restore button was pressed once: the next press restores
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);  // completions after this screen went are dropped
};

namespace app {
struct SceneParts;
void buildAccountPanel(SceneParts& parts, engine::SceneObject& canvas);
}  // namespace app
