// The pterodactyl's animation tracks and events, frame numbers of the model's
// sequence.
#include "actors/Ptero.h"

namespace ptero
{
STrackInfo TrackArray[4] = {
    {1, 19, 10.0f, true},
    {21, 39, 10.0f, true},
    {41, 59, 20.0f, true},
    {0, 0, 0.0f, false},
};

SAnimationEvent EventArray[4] = {
    {45, kEventFly},
    {50, 0x1001},
    {10, 0x1002},
    {-1, -1},
};
}  // namespace ptero
