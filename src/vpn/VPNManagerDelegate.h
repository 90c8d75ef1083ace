#pragma once

// Told of the tunnel's state by a VPNManager. Both operations are optional: a delegate overrides the ones it
// cares for. A delegate that is a QObject (a screen) is held weakly by its manager.
class VPNManagerDelegate {
public:
    virtual ~VPNManagerDelegate() = default;

    // The tunnel reached the connected state.
    virtual void connected() {}
    // The tunnel reached the disconnected state.
    virtual void disconnected() {}
};
