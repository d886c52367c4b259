#include "app/AccountPanel.h"

#include <initializer_list>
#include <memory>
#include <string>

#include "app/SceneBuilder.h"
#include "app/SceneParts.h"
#include "engine/Scene.h"
#include "engine/SceneObject.h"
#include "engine/Translation.h"
#include "engine/Widgets.h"
#include "services/GameGoogleManager.h"
#include "services/ServerGameServices.h"

namespace {

services::ServerGameServices* serverClient() {
    GameGoogleManager* online = GameGoogleManager::instance;
    return online != nullptr ? online->serverClient() : nullptr;
}

}  // namespace

// ---- The flows

void AccountPanel::Show() {
    if (Window == nullptr) return;
    restoreAsked_ = false;
    if (LblMessage != nullptr) LblMessage->text = "";
    if (FieldPassword != nullptr) FieldPassword->setText("");
    Window->setActive(true);
    refresh();
}

void AccountPanel::Close() {
    if (Window == nullptr) return;
    restoreAsked_ = false;
    Window->setActive(false);
    if (FieldPassword != nullptr) FieldPassword->setText("");  // a password is not kept longer than needed
    scene().focus().setTypingField(nullptr);
}

bool AccountPanel::isShowing() const { return Window != nullptr && Window->activeInHierarchy(); }

bool AccountPanel::fieldsFilled() {
    if (FieldName != nullptr && FieldPassword != nullptr && !FieldName->text().empty() &&
        !FieldPassword->text().empty())
        return true;
    if (LblMessage != nullptr) LblMessage->text = N_("Type a name and a password.");
    return false;
}

void AccountPanel::finish(const std::string& error, const char* success) {
    busy_ = false;
    if (LblMessage != nullptr) LblMessage->text = error.empty() ? success : error;
    if (FieldPassword != nullptr) FieldPassword->setText("");
    refresh();
}

void AccountPanel::GiveCredentials() {
    services::ServerGameServices* server = serverClient();
    if (server == nullptr || busy_ || !fieldsFilled()) return;
    busy_ = true;
    if (LblMessage != nullptr) LblMessage->text = N_("Please wait...");
    std::weak_ptr<bool> alive = alive_;
#ifndef LUMEN_WEB  // the browser build has no server client yet: serverClient() is null there
    server->giveCredentials(FieldName->text(), FieldPassword->text(), [this, alive](const std::string& error) {
        if (alive.expired()) return;
        finish(error, N_("This account now has that name and password."));
    });
#endif
}

void AccountPanel::SignInWithPassword() {
    services::ServerGameServices* server = serverClient();
    if (server == nullptr || busy_ || !fieldsFilled()) return;
    busy_ = true;
    if (LblMessage != nullptr) LblMessage->text = N_("Please wait...");
    std::weak_ptr<bool> alive = alive_;
#ifndef LUMEN_WEB  // the browser build has no server client yet: serverClient() is null there
    server->signInWithPassword(FieldName->text(), FieldPassword->text(), [this, alive](const std::string& error) {
        if (alive.expired()) return;
        if (error.empty())
            if (GameGoogleManager* online = GameGoogleManager::instance) online->AccountChanged();
        finish(error, N_("Signed in."));
    });
#endif
}

void AccountPanel::SignOut() {
    if (serverClient() == nullptr || busy_) return;
    if (GameGoogleManager* online = GameGoogleManager::instance) online->SignOut();
    finish("", N_("Signed out."));
}

void AccountPanel::ChangeDisplayName() {
    services::ServerGameServices* server = serverClient();
    if (server == nullptr || busy_ || FieldDisplayName == nullptr) return;
    busy_ = true;
    if (LblMessage != nullptr) LblMessage->text = N_("Please wait...");
    std::weak_ptr<bool> alive = alive_;
#ifndef LUMEN_WEB  // the browser build has no server client yet: serverClient() is null there
    server->setDisplayName(FieldDisplayName->text(), [this, alive](const std::string& error) {
        if (alive.expired()) return;
        if (error.empty() && FieldDisplayName != nullptr) FieldDisplayName->setText("");
        finish(error, N_("The name is changed."));
    });
#endif
}

void AccountPanel::SignInDevice() {
    GameGoogleManager* online = GameGoogleManager::instance;
    if (serverClient() == nullptr || busy_ || online == nullptr || online->CheckLogin()) return;
    busy_ = true;
    if (LblMessage != nullptr) LblMessage->text = N_("Please wait...");
    std::weak_ptr<bool> alive = alive_;
    online->SignInByPlayer([this, alive](bool success) {
        if (alive.expired()) return;
        GameGoogleManager* now = GameGoogleManager::instance;
        finish(success ? std::string() : now != nullptr ? now->SignInProblemText() : std::string(), N_("Signed in."));
    });
}

// ---- What the screen shows, read from the client

void AccountPanel::ChooseCopy() {
    GameGoogleManager* online = GameGoogleManager::instance;
    if (online == nullptr || !online->CheckLogin() || online->Cloudflag()) return;
    Close();
    online->ChooseCopyStart();
}

void AccountPanel::RestoreCopy() {
    GameGoogleManager* online = GameGoogleManager::instance;
    if (online == nullptr || busy_ || online->Cloudflag()) return;
    const std::string keptAt = online->ReplacedCopyKeptAt();
    if (keptAt.empty()) return;
    if (!restoreAsked_) {
        restoreAsked_ = true;
        if (LblMessage != nullptr)
            // Translated before it is filled: the date's digits would not match the catalogue's template.
            LblMessage->text =
                engine::fillTemplate(scene().language().translate(N_(
                                         "The progress this device had until {0} comes back, merged with what you have "
                                         "now. Press again to restore it.")),
                                     {scene().language().translate(keptAt)});
        return;
    }
    restoreAsked_ = false;
    const bool restored = online->RestoreReplacedCopy();
    if (LblMessage != nullptr)
        LblMessage->text = restored ? N_("The replaced copy is back.")
                                    : N_("The replaced copy could not be restored. Your progress is as it was.");
}

void AccountPanel::update() {
    if (isShowing()) refresh();
}

void AccountPanel::refresh() {
    GameGoogleManager* online = GameGoogleManager::instance;
    services::ServerGameServices* server = serverClient();
    const bool signedIn = online != nullptr && online->CheckLogin();
    if (ServerPart != nullptr) ServerPart->setActive(server != nullptr);
    if (LocalNotice != nullptr) LocalNotice->setActive(server == nullptr);
    if (LblUser != nullptr) {
        LblUser->text = signedIn ? online->client->localUserName() : N_("Not signed in");
        LblUser->translated = !signedIn;
    }
    if (LblLoginName != nullptr) {
        const std::string login = server != nullptr ? server->loginName() : std::string();
        // Signed out, the line says why: the player's choice, or what the last sign-in met.
        const std::string why = online == nullptr || signedIn ? std::string()
                                : online->SignedOutByPlayer() ? std::string(N_("You signed out."))
                                                              : online->SignInProblemText();
        LblLoginName->text = server == nullptr ? ""
                             : !signedIn       ? why
                             : login.empty()   ? N_("No name and password yet")
                                               : login;
        LblLoginName->translated = !signedIn || login.empty();
    }
    if (LblUserCaption != nullptr) LblUserCaption->text = signedIn ? N_("Signed in as") : "";
    if (LblCloudSave != nullptr) LblCloudSave->text = online != nullptr ? online->CloudSaveStatusText() : "";
    // Only what can be done now is offered: a name goes to a signed-in account, as does a sign-out.
    for (engine::Button* b : {BtnGive, BtnSignOut, BtnRename})
        if (b != nullptr) b->object().setActive(signedIn);
    if (FieldDisplayName != nullptr) FieldDisplayName->object().setActive(signedIn);
    if (DisplayNameCaption != nullptr) DisplayNameCaption->setActive(signedIn);
    if (BtnSignInDevice != nullptr) BtnSignInDevice->object().setActive(!signedIn);
    // Signed in, Close makes room for the chooser beside it.
    if (BtnChooseCopy != nullptr) {
        BtnChooseCopy->object().setActive(signedIn);
        BtnChooseCopy->interactable = !busy_ && signedIn && !online->Cloudflag();
    }
    if (BtnRestoreCopy != nullptr) {
        BtnRestoreCopy->object().setActive(online != nullptr && !online->ReplacedCopyKeptAt().empty());
        BtnRestoreCopy->interactable = !busy_ && online != nullptr && !online->Cloudflag();
        if (auto* caption = BtnRestoreCopy->object().getComponent<engine::Label>())
            caption->text = restoreAsked_ ? N_("Yes, restore it") : N_("Restore the replaced copy");
    }
    if (BtnClose != nullptr) BtnClose->object().setLocalPosition(signedIn ? -150.0f : 0.0f, -470, 0);
    for (engine::Button* b : {BtnGive, BtnSignIn, BtnSignOut, BtnSignInDevice, BtnRename})
        if (b != nullptr) b->interactable = !busy_;
}

// ---- The screen

namespace app {

namespace {

using engine::Vec2;
using ui::colour::kGold;
using ui::colour::kMuted;

// A text field with its caption above its left end; x and width place the box.
engine::TextField& field(engine::SceneObject& parent, const char* name, const char* caption, const char* placeholder,
                         float y, bool secret, float x = 0, float width = 560) {
    ui::label(parent, std::string(name) + "Caption", caption, {x - width / 2 + 150, y + 52}, {300, 34},
              {24, true, kMuted, engine::TextAlign::Left});
    engine::SceneObject& box = ui::node(parent, name, {x, y});
    ui::sprite(box, "Back", "Panel", {0, 0}, {width, 68});
    auto* input = box.addComponent<engine::TextField>();
    input->size = {width, 68};
    input->placeholder = placeholder;
    input->secret = secret;
    input->view = &ui::label(box, "Text", placeholder, {0, 0}, {width - 30, 44},
                             {28, false, ui::colour::kText, engine::TextAlign::Left});
    return *input;
}

}  // namespace

void buildAccountPanel(SceneParts& parts, engine::SceneObject& canvas) {
    (void)parts;
    engine::SceneObject& root = ui::node(canvas, "AccountPanel");
    auto* panel = root.addComponent<AccountPanel>();
    engine::SceneObject& window = ui::node(root, "AccountWindow");
    window.setActive(false);
    panel->Window = &window;
    ui::blocker(window, "AccountDim", "Dim", {0, 0}, {720, 1280});
    // The card reaches below Close with room to spare: its shadow takes the image's last few percent.
    ui::sprite(window, "AccountCard", "PopupBg", {0, -60}, {660, 1160});
    ui::sprite(window, "AccountIcon", "IconAccount", {-230, 440}, {64, 64});
    ui::label(window, "AccountTitle", N_("Account"), {30, 440}, {400, 60}, {44, true, kGold});
    panel->LblUserCaption =
        &ui::label(window, "AccountUserCaption", N_("Signed in as"), {0, 385}, {560, 32}, {24, false, kMuted});
    panel->LblUser = &ui::label(window, "AccountUser", "", {0, 350}, {560, 44}, {32, true});
    panel->LblLoginName = &ui::label(window, "AccountLoginName", "", {0, 312}, {560, 32}, {24, false, kMuted});

    engine::SceneObject& server = ui::node(window, "AccountServer");
    panel->ServerPart = &server;
    panel->FieldDisplayName = &field(server, "AccountDisplayName", N_("Display name"),
                                     N_("Shown in the header and on the boards"), 225, false, -85, 390);
    panel->DisplayNameCaption = server.find("AccountDisplayNameCaption");
    panel->BtnRename = &ui::textButton(
        server, "AccountRename", "ButtonSecondary", N_("Change"), {205, 225}, {170, 68},
        [panel] { panel->ChangeDisplayName(); }, 24);
    panel->FieldName = &field(server, "AccountName", N_("Name"), N_("3 to 32 of a-z, 0-9, . _ -"), 110, false);
    panel->FieldName->defaultFocus = true;
    panel->FieldPassword = &field(server, "AccountPassword", N_("Password"), N_("8 to 128 characters"), -2, true);
    panel->BtnGive = &ui::textButton(
        server, "AccountGiveCredentials", "ButtonPrimary", N_("Give this account a name and password"), {0, -170},
        {580, 84}, [panel] { panel->GiveCredentials(); }, 24);
    panel->BtnSignIn = &ui::textButton(
        server, "AccountSignIn", "ButtonSecondary", N_("Sign in with a name and password"), {0, -262}, {580, 84},
        [panel] { panel->SignInWithPassword(); }, 24);
    panel->BtnSignOut = &ui::textButton(
        server, "AccountSignOut", "ButtonDanger", N_("Sign out"), {0, -354}, {580, 84}, [panel] { panel->SignOut(); },
        24);
    // Where the sign-out button stands while signed in.
    panel->BtnSignInDevice = &ui::textButton(
        server, "AccountSignInDevice", "ButtonPrimary", N_("Sign in to this device's account"), {0, -354}, {580, 84},
        [panel] { panel->SignInDevice(); }, 24);

    engine::SceneObject& local = ui::node(window, "AccountLocal");
    panel->LocalNotice = &local;
    ui::label(local, "AccountNeedsServer", N_("Accounts need a server."), {0, 120}, {560, 48}, {32, true});
    ui::label(
        local, "AccountNeedsServerHint",
        N_("Your account is kept on this device. This copy of the game has no online server, so there is no name or password to sign in with."),
        {0, 20}, {560, 110}, {24, false, kMuted});

    panel->LblMessage = &ui::label(window, "AccountMessage", "", {0, -84}, {580, 60}, {22, false, kGold});
    panel->LblCloudSave = &ui::label(window, "AccountCloudSave", "", {0, -412}, {580, 28}, {20, false, kMuted});
    panel->BtnClose = &ui::textButton(window, "AccountClose", "ButtonSecondary", N_("Close"), {0, -470}, {280, 84},
                                      [panel] { panel->Close(); });
    panel->BtnRestoreCopy = &ui::textButton(
        window, "AccountRestoreCopy", "ButtonSecondary", N_("Restore the replaced copy"), {0, -552}, {580, 64},
        [panel] { panel->RestoreCopy(); }, 22);
    panel->BtnChooseCopy = &ui::textButton(
        window, "AccountChooseCopy", "ButtonPrimary", N_("Choose a copy..."), {150, -470}, {280, 84},
        [panel] { panel->ChooseCopy(); }, 24);
}

}  // namespace app
