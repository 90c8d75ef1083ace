#pragma once

#include "platform/ui/Segue.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>

namespace platform {

class Screen;

// The registry of screens by storyboard identifier and of the segues between them. The screens libraries fill
// the main storyboard at start; a screen that performs a segue looks it up under its own identifier.
class Storyboard {
public:
    using Factory = std::function<Screen*()>;
    // Shows a segue's destination; the default pushes it on the source's navigation controller.
    using Performer = std::function<void(const Segue& segue)>;

    // How a segue shows its destination.
    enum class Kind { Push, Present };

    // The application's storyboard.
    static Storyboard& main();

    void registerScreen(const QString& identifier, Factory factory);
    bool hasScreen(const QString& identifier) const;
    // Every registered screen identifier, sorted.
    QStringList identifiers() const;
    // A new screen of that identifier, or null (with a warning) for an identifier nobody registered.
    Screen* instantiate(const QString& identifier);

    // A segue from the screens of sourceIdentifier to a new screen of destinationIdentifier.
    void registerSegue(const QString& sourceIdentifier, const QString& segueIdentifier,
                       const QString& destinationIdentifier, Kind kind = Kind::Push);
    // A segue that runs its own performer; destinationIdentifier may be empty.
    void registerSegue(const QString& sourceIdentifier, const QString& segueIdentifier,
                       const QString& destinationIdentifier, Performer performer);

    // Makes the destination, lets the source prepare it with the sender, then shows it. False (with a
    // warning) when the source has no segue of that identifier.
    bool performSegue(Screen* source, const QString& segueIdentifier, QObject* sender);

private:
    struct SegueEntry {
        QString destination;
        Performer performer;
    };

    static QString segueKey(const QString& source, const QString& segue);

    QHash<QString, Factory> screens_;
    QHash<QString, SegueEntry> segues_;
};

} // namespace platform
