// The camera recording: three root bones keyed along the gorge.
//   "ClassicCamera": the ride-along camera; its -x axis looks ahead, z up.
//   "PteroCamera":   where the camera's pterodactyl flies.
//   "Ptero":         the flock's flight path, higher up the gorge and flown
//                    the other way round.
// Pterodactyl bones carry a model built facing +x with z up: bone x is the
// flyer's left, bone y its up and bone z its heading, so that the flock
// drawing's axis change (world x = bone z, y = bone x, z = bone y) turns
// the model into its flight direction.
#pragma once

#include "tools/canyon/Canyon.h"
#include "tools/common/TextWriter.h"

#include <functional>
#include <string>
#include <vector>

namespace gen
{
struct SBoneKey
{
    V3 pos;
    V3 rot;  // Euler angles (x, then y, then z), radians
};

struct SCameraRecording
{
    static const int BoneCount = 3;
    std::vector<SBoneKey> keys[BoneCount];  // per bone, one key per frame
    int Frames() const { return static_cast<int>(keys[0].size()); }
};

// frames must not divide 637 (the flock spacing), or the flock collapses.
SCameraRecording BuildCameraRecording(const CCanyon& canyon, int frames);

std::string WriteSequenceText(const SCameraRecording& rec);

// An "animation" block: key(frame, bone) for every frame and bone, positions
// and rotations with the given decimals.
void WriteAnimationBlock(CTextWriter& w, int frames, int bones, const std::function<const SBoneKey&(int, int)>& key,
                         int posDecimals, int rotDecimals);

const char* CameraBoneName(int bone);

// Euler angles of the rotation whose columns are the bone axes.
V3 EulerFromAxes(const V3& xAxis, const V3& yAxis, const V3& zAxis);
}
