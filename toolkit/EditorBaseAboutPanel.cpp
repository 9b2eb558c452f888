#include "EditorBase.h"
#include "GlyphText.h"
#include "Palette.h"
#include "ProductIdentity.h"

#include <algorithm>

namespace qw
{

namespace
{
    // The column: its widest, and each row's height from the top down.
    constexpr int columnWidth = 300;
    constexpr int nameHeight = 38, versionHeight = 28, creditHeight = 28;
    constexpr int gapBeforeSite = 12, siteHeight = 28, gapBeforeClose = 4, closeHeight = 28;
    constexpr int columnHeight = nameHeight + versionHeight + creditHeight + gapBeforeSite
                               + siteHeight + gapBeforeClose + closeHeight;
}

EditorBase::AboutPanel::AboutPanel()
    : siteButton (identity::siteDomain),
      closeButton ("Close"),
      openAddress ([] (const juce::URL& address) { address.launchInDefaultBrowser(); })
{
    setOpaque (true);

    nameLabel.setText (identity::productName, juce::dontSendNotification);
    nameLabel.setFont (boldFont (26.0f));
    nameLabel.setColour (juce::Label::textColourId, Palette::text);

    versionLabel.setText (juce::String ("Version ") + identity::version, juce::dontSendNotification);
    versionLabel.setFont (plainFont (13.0f));
    versionLabel.setColour (juce::Label::textColourId, Palette::textDim);

    creditLabel.setText (juce::String ("Made by ") + identity::makerName, juce::dontSendNotification);
    creditLabel.setFont (plainFont (13.0f));
    creditLabel.setColour (juce::Label::textColourId, Palette::textDim);

    for (auto* label : { &nameLabel, &versionLabel, &creditLabel })
    {
        label->setJustificationType (juce::Justification::centred);
        addAndMakeVisible (*label);
    }

    // Whether a browser opened is not reported: the panel simply stays.
    siteButton.onClick = [this]
    {
        if (openAddress)
            openAddress (juce::URL (identity::siteAddress));
    };

    // Hidden, not deleted: the editor base shows the same panel again.
    closeButton.onClick = [this]
    {
        setVisible (false);

        if (onClose)
            onClose();
    };

    siteButton.setTitle (juce::String ("Open ") + identity::siteDomain);

    addAndMakeVisible (siteButton);
    addAndMakeVisible (closeButton);
}

EditorBase::AboutPanel::~AboutPanel() = default;

void EditorBase::AboutPanel::CloseButton::mouseUp (const juce::MouseEvent& e)
{
    // The button clicks from inside its mouseUp, and the panel stays (it
    // is hidden, never deleted, by its own click).
    clickFromPointer = true;
    juce::TextButton::mouseUp (e);
    clickFromPointer = false;
}

void EditorBase::AboutPanel::paint (juce::Graphics& g)
{
    g.fillAll (Palette::background);

    auto bounds = getLocalBounds();
    g.setColour (Palette::accentDark);
    g.fillRect (bounds.removeFromTop (std::min (3, getHeight())));
}

void EditorBase::AboutPanel::resized()
{
    // A column up to 300 wide with 12 either side, centred both ways; on a
    // panel lower than the column its top lies above the panel.
    const auto c = std::min (columnWidth, getWidth() - 24);
    const auto x = (getWidth() - c) / 2;
    auto y = (getHeight() - columnHeight) / 2;

    const auto place = [&] (juce::Component& row, int height)
    {
        row.setBounds (x, y, c, height);
        y += height;
    };

    place (nameLabel, nameHeight);
    place (versionLabel, versionHeight);
    place (creditLabel, creditHeight);
    y += gapBeforeSite;
    place (siteButton, siteHeight);
    y += gapBeforeClose;
    place (closeButton, closeHeight);
}

} // namespace qw
