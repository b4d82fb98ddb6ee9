/*
 * Plays one named interface clip at a time on the object's own transform, relative to its rest
 * pose. Play records that pose, selects the clip and shows its start; Advance, driven by the
 * animation system with unscaled time, applies later poses until the clip ends or Stop is called.
 */
#include <algorithm>
#include <cmath>

#include "engine/animation/registry.h"
#include "platform/animation.h"
#include "platform/log.h"

namespace vm {

VM_REFLECT(UIClipPlayer) {
    b.Field("clips", &Self::clips);
    b.Field("playOnEnable", &Self::playOnEnable);
    b.Operation("Play", &Self::Play);
    b.Operation("Stop", &Self::Stop);
    b.Property("isPlaying", &Self::isPlaying);
    b.Property("currentClip", &Self::currentClip);
}

const UIClip* UIClipPlayer::FindClip(std::string_view name) const {
    for (const UIClip& c : clips) {
        if (c.name == name) {
            return &c;
        }
    }
    return nullptr;
}

bool UIClipPlayer::Play(const std::string& clipName) {
    const UIClip* clip = FindClip(clipName);
    if (!clip) {
        Log::Error("UIClipPlayer on " + gameObject().name() + " has no clip \"" + clipName + "\"");
        return false;
    }
    // Taken on the first Play only. A later Play may interrupt a clip half-way, and recording that
    // displaced pose as rest would make the offsets pile up.
    if (!haveRest_) {
        restPosition_ = transform().localPosition();
        restScale_ = transform().localScale();
        restRotation_ = transform().localRotation();
        haveRest_ = true;
    }
    current_ = clipName;
    time_ = 0;
    playing_ = true;
    ApplyPose(*clip, 0);
    return true;
}

void UIClipPlayer::Stop() {
    playing_ = false;
}

void UIClipPlayer::ApplyPose(const UIClip& clip, float t) {
    Transform& tr = transform();
    if (!clip.position.empty()) {
        tr.setLocalPosition(restPosition_ + SampleKeys(clip.position, t));
    }
    if (!clip.scale.empty()) {
        tr.setLocalScale(restScale_ * SampleKeys(clip.scale, t));
    }
    if (!clip.rotation.empty()) {
        tr.setLocalRotation(restRotation_ * EulerToQuaternion(SampleKeys(clip.rotation, t)));
    }
    if (!clip.alpha.empty()) {
        CanvasGroup* group = GetComponent<CanvasGroup>();
        if (!group) {
            group = gameObject().AddComponent<CanvasGroup>();
        }
        // Only x of an alpha key is used, and it replaces the group's alpha instead of scaling it.
        group->alpha = Clamp01(SampleKeys(clip.alpha, t).x);
    }
}

void UIClipPlayer::Advance(float unscaledSeconds) {
    if (!playing_) {
        return;
    }
    // Looked up by name each time, so no pointer into clips is kept; a clip that has disappeared
    // ends playback.
    const UIClip* clip = FindClip(current_);
    if (!clip) {
        playing_ = false;
        return;
    }
    const float duration = clip->Duration();
    time_ += std::max(0.0f, unscaledSeconds);
    // A clip without length shows its pose at time 0 and, unless it loops, finishes on this
    // advance.
    if (duration <= 0) {
        time_ = 0;
        playing_ = clip->loop;
    } else if (time_ >= duration) {
        if (clip->loop) {
            time_ = std::fmod(time_, duration);
        } else {
            // The last pose stays exactly on the final keys.
            time_ = duration;
            playing_ = false;
        }
    }
    ApplyPose(*clip, time_);
}

void UIClipPlayer::OnEnable() {
    animation::Enlist(animation::EnabledClipPlayers(), this);
    if (!playOnEnable.empty()) {
        Play(playOnEnable);
    }
}

void UIClipPlayer::OnDisable() {
    animation::Delist(animation::EnabledClipPlayers(), this);
}

void UIClipPlayer::OnDestroy() {
    animation::Delist(animation::EnabledClipPlayers(), this);
}

}  // namespace vm
