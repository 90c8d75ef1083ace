/*
 * Builds the placeholder's view: a titled screen with the pattern background and the application's
 * name centred.
 */
#include "app/PlaceholderScreen.h"

#include "platform/ui/FontStore.h"
#include "platform/ui/ImageStore.h"

#include <QLabel>
#include <QVBoxLayout>

void PlaceholderScreen::viewDidLoad() {
    setTitle(QStringLiteral("Veltrano"));
    platform::ImageStore::setBackgroundPattern(this, QStringLiteral("subtlenet2.png"));
    auto* layout = new QVBoxLayout(this);
    auto* name = new QLabel(QStringLiteral("Veltrano"), this);
    name->setFont(platform::FontStore::font(QStringLiteral("HelveticaNeue-Medium"), 28));
    name->setAlignment(Qt::AlignCenter);
    // Equal stretches above and below keep the name in the vertical middle at any height.
    layout->addStretch(1);
    layout->addWidget(name);
    layout->addStretch(1);
}
