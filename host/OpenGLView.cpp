// The OpenGL view: forwards every context operation to its backend, and
// keeps the process's groups of contexts that share objects.
#include "host/OpenGLView.h"

#include "resources/ShareGroup.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

// Contexts of one backend and display with one share key, each made sharing
// with the group's first; a context that could not share is a group alone.
struct COpenGLView::SGroup
{
    const SGLBackend* m_pBackend;
    void* m_pDisplay;
    long m_nKey;  // -1: a group of one that no later context joins
    std::vector<SGLContext*> m_Members;
    CShareGroup m_Objects;
};

namespace
{
std::vector<std::unique_ptr<COpenGLView::SGroup>>& Groups()
{
    static std::vector<std::unique_ptr<COpenGLView::SGroup>> s_Groups;
    return s_Groups;
}

bool DebugResources()
{
    const char* period = std::getenv("KESTRUNE_DEBUG_RESOURCES");
    return period && std::atof(period) > 0;
}
}  // namespace

COpenGLView* COpenGLView::Create(const SViewTarget& target, int width, int height)
{
    const SGLBackend* backend = target.m_pBackend;
    if (!backend)
        return nullptr;
    SGLContextRequest request = {width, height, target.m_nNativeWindow, target.m_pNativeDisplay};
    const long key = backend->ShareKey ? backend->ShareKey(request) : -1;
    SGroup* group = nullptr;
    for (const std::unique_ptr<SGroup>& g : Groups())
        if (key >= 0 && g->m_pBackend == backend && g->m_pDisplay == target.m_pNativeDisplay && g->m_nKey == key)
            group = g.get();
    if (group)
        request.m_pShareWith = group->m_Members.front();
    SGLContext* context = backend->Create(request);
    if (!context)
        return nullptr;
    if (group && !(backend->SharesObjects && backend->SharesObjects(context)))
    {
        if (DebugResources())
            std::fprintf(stderr, "kestrune: this view's context cannot share the other views' objects; it loads "
                                 "its own copy of the scene\n");
        group = nullptr;
    }
    if (!group)
    {
        // A context that was refused stays alone, so that later ones still
        // join the group that shares.
        const long ownKey = request.m_pShareWith ? -1 : key;
        Groups().push_back(std::unique_ptr<SGroup>(new SGroup{backend, target.m_pNativeDisplay, ownKey, {}, {}}));
        group = Groups().back().get();
    }
    group->m_Members.push_back(context);
    return new COpenGLView(backend, context, group, width, height);
}

COpenGLView::COpenGLView(const SGLBackend* backend, SGLContext* context, SGroup* group, int width, int height)
    : m_pBackend(backend), m_pContext(context), m_pGroup(group), m_nWidth(width), m_nHeight(height)
{
}

// Objects shared with other contexts outlive this one; a group goes with
// its last context.
COpenGLView::~COpenGLView()
{
    m_pBackend->Destroy(m_pContext);
    std::vector<SGLContext*>& members = m_pGroup->m_Members;
    members.erase(std::remove(members.begin(), members.end(), m_pContext), members.end());
    if (members.empty())
    {
        std::vector<std::unique_ptr<SGroup>>& groups = Groups();
        groups.erase(std::remove_if(groups.begin(), groups.end(),
                                    [this](const std::unique_ptr<SGroup>& g) { return g.get() == m_pGroup; }),
                     groups.end());
    }
}

CShareGroup* COpenGLView::ShareGroup() const
{
    return &m_pGroup->m_Objects;
}

bool COpenGLView::SharesObjects() const
{
    return m_pGroup->m_Members.size() > 1;
}

void COpenGLView::setFrameSize(double width, double height)
{
    m_nWidth = static_cast<int>(width);
    m_nHeight = static_cast<int>(height);
}

bool COpenGLView::makeCurrentContext()
{
    return m_pBackend->MakeCurrent(m_pContext);
}

void COpenGLView::clearCurrentContext()
{
    m_pBackend->ClearCurrent(m_pContext);
}

bool COpenGLView::setSwapInterval(int interval)
{
    return m_pBackend->SetSwapInterval(m_pContext, interval);
}

void COpenGLView::flushBuffer()
{
    m_pBackend->FlushBuffer(m_pContext);
}

void COpenGLView::update()
{
    m_pBackend->Update(m_pContext, m_nWidth, m_nHeight);
}
