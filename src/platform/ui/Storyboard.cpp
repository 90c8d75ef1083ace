/*
 * Keeps screen factories by identifier and segues by the pair of source identifier and segue
 * identifier. instantiate runs a factory and stamps the new screen with this board and its
 * identifier. performSegue reads that stamp back from the source screen to find its segues.
 * performSegue builds the destination when the entry names one, hands it to the source's
 * prepareForSegue, then runs the entry's performer. The Kind overload of registerSegue only builds
 * a push-or-present performer and passes it to the Performer overload.
 */
#include "platform/ui/Storyboard.h"

#include "platform/Log.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"

namespace platform {

Storyboard& Storyboard::main() {
    // A function-local static, built on the first call and shared by every caller after that.
    static Storyboard board;
    return board;
}

void Storyboard::registerScreen(const QString& identifier, Factory factory) {
    // QHash::insert replaces any factory already registered under the same identifier.
    screens_.insert(identifier, std::move(factory));
}

bool Storyboard::hasScreen(const QString& identifier) const {
    return screens_.contains(identifier);
}

QStringList Storyboard::identifiers() const {
    QStringList list = screens_.keys();
    list.sort();
    return list;
}

Screen* Storyboard::instantiate(const QString& identifier) {
    const auto found = screens_.constFind(identifier);
    if (found == screens_.constEnd()) {
        VLOG(QStringLiteral("No screen has the storyboard identifier \"%1\"").arg(identifier));
        return nullptr;
    }
    Screen* screen = (*found)();
    // The stamp is what performSegue later reads through storyboardIdentifier(), so a screen made
    // any other way has no segues to find.
    screen->storyboard_ = this;
    screen->storyboardIdentifier_ = identifier;
    return screen;
}

QString Storyboard::segueKey(const QString& source, const QString& segue) {
    // The newline separates the two parts, e.g. source "list" and segue "show" give the key
    // "list\nshow".
    return source + QLatin1Char('\n') + segue;
}

void Storyboard::registerSegue(const QString& sourceIdentifier, const QString& segueIdentifier,
                               const QString& destinationIdentifier, Kind kind) {
    Performer performer;
    if (kind == Kind::Present) {
        performer = [](const Segue& segue) { segue.source->presentScreen(segue.destination, true); };
    } else {
        // A push falls back to presenting when the source is not inside a navigation controller.
        performer = [](const Segue& segue) {
            if (NavigationController* navigation = segue.source->navigationController()) {
                navigation->pushScreen(segue.destination, true);
            } else {
                segue.source->presentScreen(segue.destination, true);
            }
        };
    }
    registerSegue(sourceIdentifier, segueIdentifier, destinationIdentifier, std::move(performer));
}

void Storyboard::registerSegue(const QString& sourceIdentifier, const QString& segueIdentifier,
                               const QString& destinationIdentifier, Performer performer) {
    // A second registration for the same source and segue identifier replaces the first.
    segues_.insert(segueKey(sourceIdentifier, segueIdentifier),
                   {destinationIdentifier, std::move(performer)});
}

bool Storyboard::performSegue(Screen* source, const QString& segueIdentifier, QObject* sender) {
    const auto found = segues_.constFind(segueKey(source->storyboardIdentifier(), segueIdentifier));
    if (found == segues_.constEnd()) {
        VLOG(QStringLiteral("Screen \"%1\" has no segue \"%2\"")
                 .arg(source->storyboardIdentifier(), segueIdentifier));
        return false;
    }
    // A copy, so a registration made during prepareForSegue or the performer cannot invalidate the
    // iterator the entry came from.
    const SegueEntry entry = *found;
    Segue segue{segueIdentifier, source, nullptr};
    // With an empty destination, nothing is instantiated and the performer receives a null
    // destination.
    if (!entry.destination.isEmpty()) {
        segue.destination = instantiate(entry.destination);
        // instantiate has already logged the unknown identifier.
        if (!segue.destination) {
            return false;
        }
    }
    // The source prepares the destination before it is shown, so the destination's data is set
    // when it first appears.
    source->prepareForSegue(segue, sender);
    entry.performer(segue);
    return true;
}

} // namespace platform
