#include "engine/ScriptRunner.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iostream>
#include <istream>
#include <ostream>
#include <sstream>

#include "engine/Controls.h"
#include "engine/Focus.h"
#include "engine/Scene.h"
#include "engine/SceneObject.h"
#include "engine/Widgets.h"

namespace engine {

namespace {

bool parseNumber(const std::string& text, double& value) {
    try {
        size_t used = 0;
        value = std::stod(text, &used);
        return used == text.size() && std::isfinite(value);
    } catch (...) {
        return false;
    }
}

bool parseCount(const std::string& text, long long& value) {
    try {
        size_t used = 0;
        value = std::stoll(text, &used);
        return used == text.size() && value >= 0;
    } catch (...) {
        return false;
    }
}

std::string expectArgs(const std::vector<std::string>& words, size_t count, const char* usage) {
    if (words.size() != count + 1) return std::string("usage: ") + usage;
    return {};
}

}  // namespace

std::vector<std::string> splitScriptWords(const std::string& line) {
    std::vector<std::string> words;
    std::string current;
    bool inQuotes = false, have = false;
    for (char ch : line) {
        if (ch == '"') {
            inQuotes = !inQuotes;
            have = true;
        } else if (!inQuotes && (ch == ' ' || ch == '\t' || ch == '\r')) {
            if (have) words.push_back(current);
            current.clear();
            have = false;
        } else {
            current += ch;
            have = true;
        }
    }
    if (have) words.push_back(current);
    return words;
}

ScriptRunner::ScriptRunner(Scene& scene, double frameSeconds, std::ostream& out)
    : scene_(scene), frameSeconds_(frameSeconds), out_(out) {}

void ScriptRunner::stepFrames(long long count) {
    if (runFrames) {
        runFrames(count);
        return;
    }
    for (long long i = 0; i < count && !scene_.platform().quitRequested(); ++i) {
        scene_.step(frameSeconds_);
        if (afterFrame) afterFrame();
    }
}

void ScriptRunner::holdBackKey(long long frames) {
    scene_.input().setBackKeyHeld(true);
    stepFrames(frames);
    scene_.input().setBackKeyHeld(false);
    stepFrames(1);
}

std::vector<std::string> ScriptRunner::clickableNames() const {
    const FocusNavigator& focus = scene_.focus();
    std::vector<std::string> names;
    scene_.forEachObject([&](SceneObject& object) {
        if (!object.activeInHierarchy() || object.destroyPending()) return;
        for (const auto& component : object.components()) {
            const auto* widget = dynamic_cast<const Widget*>(component.get());
            if (widget == nullptr) continue;
            // A text field takes typing, not the focus, yet a click is what selects it.
            const bool reached =
                focus.canTakeFocus(*widget) || (dynamic_cast<const TextField*>(widget) != nullptr &&
                                                widget->enabled() && scene_.widgetAt(widget->canvasCentre()) == widget);
            if (reached && std::find(names.begin(), names.end(), object.name()) == names.end())
                names.push_back(object.name());
        }
    });
    return names;
}

void ScriptRunner::printState() {
    nlohmann::json state = state_ ? state_() : nlohmann::json::object();
    out_ << state.dump() << std::endl;
}

std::string ScriptRunner::runLine(const std::string& rawLine) {
    std::string line = rawLine;
    if (const auto hash = line.find('#'); hash != std::string::npos) line.resize(hash);
    const std::vector<std::string> words = splitScriptWords(line);
    if (words.empty()) return {};
    const std::string& cmd = words[0];

    if (cmd == "wait") {
        double seconds = 0;
        if (words.size() != 2 || !parseNumber(words[1], seconds) || seconds < 0) return "usage: wait SECONDS";
        stepFrames(static_cast<long long>(std::ceil(seconds / frameSeconds_ - 1e-6)));
    } else if (cmd == "frames") {
        long long n = 0;
        if (words.size() != 2 || !parseCount(words[1], n)) return "usage: frames COUNT";
        stepFrames(n);
    } else if (cmd == "click") {
        if (auto e = expectArgs(words, 1, "click NAME"); !e.empty()) return e;
        std::string error;
        if (!scene_.clickObject(words[1], &error)) return error;
        stepFrames(1);
    } else if (cmd == "tap" || cmd == "press" || cmd == "release") {
        double x = 0, y = 0;
        if (words.size() != 3 || !parseNumber(words[1], x) || !parseNumber(words[2], y))
            return "usage: " + cmd + " X Y";
        const Vec2 p{static_cast<float>(x), static_cast<float>(y)};
        if (cmd != "release") scene_.pointerDown(p);
        if (cmd != "press") scene_.pointerUp(p);
        stepFrames(1);
    } else if (cmd == "back") {
        long long n = 0;
        if (words.size() != 2 || !parseCount(words[1], n)) return "usage: back FRAMES";
        holdBackKey(n);
    } else if (cmd == "key") {
        if (auto e = expectArgs(words, 1, "key NAME"); !e.empty()) return e;
        const auto key = parseKeyStroke(words[1]);
        if (!key) return "key: unknown key '" + words[1] + "'";
        if (isBackKey(*key)) {
            holdBackKey(1);
        } else {
            scene_.keyStroke(*key);
            stepFrames(1);
        }
    } else if (cmd == "pad") {
        if (auto e = expectArgs(words, 1, "pad BUTTON"); !e.empty()) return e;
        const auto button = parsePadButton(words[1]);
        if (!button) return "pad: unknown button '" + words[1] + "' (a, b, dpup, dpdown, dpleft, dpright)";
        if (*button == PadButton::B) {
            holdBackKey(1);
        } else {
            scene_.padButton(*button);
            stepFrames(1);
        }
    } else if (cmd == "type") {
        if (auto e = expectArgs(words, 1, "type TEXT"); !e.empty()) return e;
        if (!scene_.focus().typeIntoField(words[1])) return "type: no text field has the focus (click one first)";
        stepFrames(1);
    } else if (cmd == "state") {
        if (words.size() != 1) return "usage: state";
        printState();
    } else if (cmd == "names") {
        if (words.size() != 1) return "usage: names";
        out_ << nlohmann::json(clickableNames()).dump() << std::endl;
    } else if (cmd == "quit") {
        if (words.size() != 1) return "usage: quit";
        finished_ = true;
    } else if (auto it = extra_.find(cmd); it != extra_.end()) {
        return it->second(std::vector<std::string>(words.begin() + 1, words.end()));
    } else {
        return "unknown command '" + cmd + "'";
    }
    return {};
}

int ScriptRunner::runFile(const std::string& path, std::ostream& err) {
    std::string error;
    int code = 0;
    if (path == "-") {
        code = run(std::cin, error);
    } else {
        std::ifstream script(path);
        if (!script) {
            err << "lumen: cannot read script " << path << '\n';
            return 2;
        }
        code = run(script, error);
    }
    if (code != 0) err << "lumen: script " << (path == "-" ? "<stdin>" : path) << ", " << error << '\n';
    return code;
}

int ScriptRunner::run(std::istream& script, std::string& error) {
    std::string line;
    int number = 0;
    while (!finished_ && !scene_.platform().quitRequested() && std::getline(script, line)) {
        ++number;
        if (std::string e = runLine(line); !e.empty()) {
            error = "line " + std::to_string(number) + ": " + e;
            return 2;
        }
    }
    return 0;
}

}  // namespace engine
