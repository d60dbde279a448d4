// The frame's composition: the scene objects, then sky and fog ring behind
// them, then the flare; or the error picture while the scene is not
// initialised; and the switch to and from screen-space drawing.
#define GL_GLEXT_PROTOTYPES
#include "core/Drawer.h"

#include "core/Sky.h"

#include <GL/gl.h>
#include <GL/glext.h>

namespace
{
// What the sky and the ring change of the state the objects leave for the
// flare: the current colour and texture coordinate, the bindings of units 0
// and 1 and unit 1's environment. Restored by hand, so that the flare finds
// it as if the objects had been drawn last: Mesa's glPopAttrib restores
// neither the current values nor the bindings reliably here.
struct SObjectState
{
    GLfloat m_Colour[4];
    GLfloat m_TexCoord[4];
    GLint m_nUnit0, m_nUnit1, m_nEnv1;

    // Unit 0 is the active unit before and after.
    static SObjectState Read()
    {
        SObjectState s;
        glGetFloatv(GL_CURRENT_COLOR, s.m_Colour);
        glGetFloatv(GL_CURRENT_TEXTURE_COORDS, s.m_TexCoord);
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &s.m_nUnit0);
        glActiveTexture(GL_TEXTURE1);
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &s.m_nUnit1);
        glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &s.m_nEnv1);
        glActiveTexture(GL_TEXTURE0);
        return s;
    }

    void Restore() const
    {
        glActiveTexture(GL_TEXTURE1);
        glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(m_nUnit1));
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, m_nEnv1);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(m_nUnit0));
        glColor4fv(m_Colour);
        glTexCoord4fv(m_TexCoord);
    }
};
}  // namespace

// The opaque objects are drawn first and the sky and fog ring after them,
// behind the scene (core/Sky.h): the picture is that of sky, ring, terrain,
// pterodactyls in this order, but covered pixels are never textured twice.
// The objects' depths stay clear of the cleared value (BeginSceneObjects).
// What the sky and ring would hand on to the objects is set up for them
// first: the camera's matrices (model-view current), unit 0 active with the
// sky bound, unit 1 with the cloud layer bound in GL_DECAL (the terrain's
// filter settings apply to it), the enable flags as they were; with fog on,
// the current colour (0.7, 0.7, 0.7, 0), the blend function (SRC_ALPHA,
// ONE_MINUS_SRC_ALPHA) with blending off, and GL_FOG enabled; with fog off,
// the current colour white.
void CDrawer::DrawScene()
{
    if (!m_bInitialized)
    {
        _DrawErrorPicture();
        return;
    }
    // Depth and stencil together: clearing depth alone would have to keep
    // the stencil bits of every pixel.
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    SetupMatrices();

    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, m_nFogTexture);
    glTexEnvf(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_DECAL);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, m_nSkyTexture);
    if (m_Config.m_nFog)
    {
        glColor4f(0.7f, 0.7f, 0.7f, 0.0f);  // the ring's top edge
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glEnable(GL_FOG);  // parameters set by Init
    }
    else
        glColor4f(1.0f, 1.0f, 1.0f, 1.0f);

    BeginSceneObjects();
    m_Terrain.Draw();
    DrawPteros();
    EndSceneObjects();

    if (m_Config.m_nFog)
        glDisable(GL_FOG);
    const SObjectState objects = SObjectState::Read();
    DrawSkyCone(m_vEye, SkyPhases(m_dFilteredTime), m_nSkyTexture, m_nFogTexture, true);
    if (m_Config.m_nFog)
        DrawFogRing(m_vEye, true);
    objects.Restore();

    DrawFlare();
}

// "textures/err.png", first row at the top, on x 0.2-0.8, y 0.3-0.7 of the
// viewport on black. Asked of the registry every frame; without the picture
// the rectangle is plain white.
void CDrawer::_DrawErrorPicture()
{
    unsigned int texture = LoadTexture("textures/err.png", true);
    glClearDepth(1.0);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glDisable(GL_CULL_FACE);
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_DITHER);
    glDisable(GL_BLEND);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, texture);
    glColor3f(1.0f, 1.0f, 1.0f);

    Set2D();
    glBegin(GL_QUADS);
    glTexCoord2f(0.0f, 1.0f);
    glVertex3f(0.2f, 0.3f, 0.0f);
    glTexCoord2f(0.0f, 0.0f);
    glVertex3f(0.2f, 0.7f, 0.0f);
    glTexCoord2f(1.0f, 0.0f);
    glVertex3f(0.8f, 0.7f, 0.0f);
    glTexCoord2f(1.0f, 1.0f);
    glVertex3f(0.8f, 0.3f, 0.0f);
    glEnd();
    Restore3D();
}

void CDrawer::Set2D()
{
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(0, 1, 0, 1, -2, 2);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
}

void CDrawer::Restore3D()
{
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
}
