// The generated pterosaur ("models/ptero.smd" and its skin): a skeleton of
// named bones, a mesh whose every vertex follows one bone, three looping
// animation tracks and one texture painted over the mesh's own u/v layout.
// Built in its bind pose facing +x with z up and the wings along +-y; the
// left side (+y) is built and the right side mirrored from it.
#pragma once

#include "tools/canyon/CameraPath.h"
#include "tools/common/ImageWrite.h"

#include <cstdint>
#include <string>
#include <vector>

namespace gen
{
// What a vertex belongs to, for the skin painter.
enum EPteroPart
{
    PartBody,      // tail, body, neck and head; p0: fraction along the spine
    PartCrest,     // p0: along the crest, p1: from its lower to its upper edge
    PartArm,       // upper arm to finger tip; p0: fraction along the chain
    PartLeg,       // p0: fraction along the leg
    PartClaw,
    PartMembrane,  // p0: span fraction (0 at the body), p1: chord fraction (0 at the arm)
    PartForeMembrane,  // in front of the arm; p0 span, p1 chord (0 at the arm)
};

struct SPteroVertex
{
    V3 pos, normal;
    double u = 0, v = 0;  // as written: v counts from the image's bottom row
    int bone = 0;
    int part = PartBody;
    double p0 = 0, p1 = 0;
    // A membrane's underside, which has texels of its own: seen from below,
    // the skin is lit through from the sun's side.
    bool under = false;
};

struct SPteroFace
{
    int v[3];
    bool paint;  // false where the face reuses a painted face's texels (the mirrored side)
};

struct SPteroBone
{
    std::string name;
    int parent;
    V3 joint;  // bind-pose position in model space
    V3 hinge;  // wing joints: the flex axis (unit, in the wing plane, pointing forward); else zero
};

struct SPteroModel
{
    std::vector<SPteroBone> bones;
    std::vector<SPteroVertex> vertices;
    std::vector<SPteroFace> faces;
    std::vector<std::vector<SBoneKey>> frames;  // [frame][bone], keys relative to the parent
    // The model is built, posed and painted at a wingspan of about 40 build
    // units and written this many units per build unit (WritePteroText).
    double scale = 1.0;
    // For the painter, on the left side (+y): the eye's centre and the jaw line.
    V3 eye;
    double eyeRadius = 0;
    std::vector<V3> mouthLine;
};

// Units of the file per build unit: a wingspan of about 60. The chase camera
// keeps 80 to 120 units from the camera's pterodactyl, so at this size it
// fills one to three per cent of the frame in most frames.
const double PteroScale = 1.5;

// Frame layout of the animation.
const int PteroFrames = 60;
const int PteroTrackStart[3] = {1, 21, 41};
const int PteroTrackLength = 19;

// Skeleton and mesh in the bind pose; proportions vary a little with the seed.
SPteroModel BuildPteroShape(uint32_t seed);
// The membranes' u/v (BuildPteroShape calls it before it mirrors the left
// side): the top and the underside each get a copy of the left wing's
// outline in the texture's left half.
void FlattenWingUV(SPteroModel& model);
// Fills model.frames: frame 0 the bind pose, then the three tracks.
void BuildPteroMotion(SPteroModel& model, uint32_t seed);
SPteroModel BuildPtero(uint32_t seed);

// The model file: mesh sections, then the skeleton and its frames, every
// position (vertices, key translations) times model.scale.
std::string WritePteroText(const SPteroModel& model, const char* texture);

// The skin at 1024 / div texels a side.
SImage PaintPteroSkin(const SPteroModel& model, uint32_t seed, int div = 1);

// Bone names by side: "l_" for +y, "r_" for -y.
int PteroBone(const SPteroModel& model, const char* name);
}
