// The smallest scene a director initialises with, as pack entry texts: the
// canyon is one triangle with a hidden shader and the pterodactyl a speck
// without a texture, so neither needs an image; the camera rigs stand still
// above the triangle.
#pragma once

#include <string>

inline const char* SceneCanyonText()
{
    return "shaders {\n 0 #ground\n}\n"
           "vertices {\n"
           " 0 0 0 0 0 1 0 0 0\n"
           " 300 0 0 0 0 1 1 0 0\n"
           " 0 300 0 0 0 1 0 1 0\n"
           "}\n"
           "faces {\n 0 1 2 0\n}\n";
}

inline const char* SceneCameraText()
{
    return "bones { 0 ClassicCamera -1 1 PteroCamera -1 2 Ptero -1 }\n"
           "animation { frame 0 { 100 100 50 0 0 0  100 100 60 0 0 0  120 90 60 0 0 0 } }\n";
}

// One bone and a triangle a hundredth of a unit wide, drawn with whatever
// texture is bound; every frame of the tracks is the bind pose.
inline const char* ScenePteroText()
{
    static const std::string s_Text = [] {
        std::string text = "shaders { }\nvertices {\n 0 0 0 0 0 1 0 0 0\n 0.01 0 0 0 0 1 1 0 0\n"
                           " 0 0.01 0 0 0 1 0 1 0\n}\nfaces { 0 1 2 -1 }\nbones { 0 body -1 }\nanimation {";
        for (int f = 0; f < 60; ++f)
            text += " frame " + std::to_string(f) + " { 0 0 0 0 0 0 }";
        return text + " }\n";
    }();
    return s_Text.c_str();
}
