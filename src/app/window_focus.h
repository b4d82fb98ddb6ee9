#pragma once
// What the game does when its window loses focus, as a phone does when the player switches
// away: every sound is held and silent, and a run in progress pauses behind the pause panel.
// Getting the focus back lets the sound go on; the run waits for the player's resume.

namespace vm {

class Scene;

void HandleWindowFocus(Scene& scene, bool focused);

}  // namespace vm
