// The engine systems every run has: animation, audio, the string tables and the graphics level.
// Headless runs never open a sound device; the other modes try the default one and play
// silently when there is none.

#include <memory>

#include "app/game_app.h"
#include "platform/animation.h"
#include "platform/audio.h"
#include "platform/localization.h"
#include "platform/rendering.h"
#include "platform/scene.h"

namespace vm {
namespace {

const bool kRegistered = [] {
    GameApp::AddSetup([](GameApp& app, std::string&) {
        auto animation = std::make_shared<AnimationSystem>();
        auto audio = std::make_shared<AudioSystem>();
        if (const auto content = GameApp::FindContent(app.options().contentDir)) {
            AudioClip::SetContentRoot(content->string());
            Localization::SetContentDirectory(*content);
        }
        audio->Open(app.options().mode == DisplayMode::Headless ? AudioOutput::None
                                                                : AudioOutput::Device);
        // The graphics level the player chose last time, kept in the engine's own settings.
        QualitySettings::KeepAcrossStarts(true);
        app.scene().AddSystem(animation.get());
        app.scene().AddSystem(audio.get());
        app.OnShutdown([&app, animation, audio] {
            QualitySettings::KeepAcrossStarts(false);
            app.scene().RemoveSystem(audio.get());
            app.scene().RemoveSystem(animation.get());
        });
        return true;
    });
    return true;
}();

}  // namespace
}  // namespace vm
