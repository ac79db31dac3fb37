/*
 * Loads and stores how the Find window was left, as keys in one section of a settings file.
 * Reading starts from the default state and replaces a value only where its key is present and
 * usable, so a missing file or a damaged number costs no more than that default. The writers each
 * touch their own keys only.
 */
#include "FindWindowState.h"

#include "shared/IniFile.h"

namespace tarnwick {

namespace {
const QString section = QStringLiteral("Find");

std::optional<int> number(const IniText &ini, const QString &key)
{
    const std::optional<QString> text = ini.value(section, key);
    bool ok = false;
    const int value = text ? text->trimmed().toInt(&ok) : 0;
    return ok ? std::optional<int>(value) : std::nullopt;
}
} // namespace

FindWindowState FindWindowState::read(const QString &settingsFile)
{
    FindWindowState state;
    const std::optional<IniText> ini = readIniFile(settingsFile).text;
    if (!ini)
        return state;
    if (const auto order = number(*ini, QStringLiteral("Order")); order && *order >= 0)
        state.order = *order;
    // hasSource tells a stored empty name from a key that was never written.
    if (const auto source = ini->value(section, QStringLiteral("Source"))) {
        state.sourceName = source->trimmed();
        state.hasSource = true;
    }
    const auto width = number(*ini, QStringLiteral("Width"));
    const auto height = number(*ini, QStringLiteral("Height"));
    // The size is taken whole or not at all: a Width of 800 without a valid Height changes
    // nothing.
    if (width && height && *width > 0 && *height > 0)
        state.size = QSize(*width, *height);
    state.maximised = number(*ini, QStringLiteral("Maximised")).value_or(0) == 1;
    return state;
}

bool FindWindowState::writeOrder(const QString &settingsFile, int order)
{
    return writeIniKey(settingsFile, section, QStringLiteral("Order"), QString::number(order));
}

bool FindWindowState::writeSource(const QString &settingsFile, const QString &sourceName)
{
    return writeIniKey(settingsFile, section, QStringLiteral("Source"), sourceName);
}

bool FindWindowState::writeSize(const QString &settingsFile, const QSize &size, bool maximised)
{
    bool ok = writeIniKey(settingsFile, section, QStringLiteral("Width"), QString::number(size.width()));
    // The write stands before "&& ok", so a failed key does not stop the next ones, yet the result
    // is still false.
    ok = writeIniKey(settingsFile, section, QStringLiteral("Height"), QString::number(size.height())) && ok;
    return writeIniKey(settingsFile, section, QStringLiteral("Maximised"), maximised ? "1" : "0") && ok;
}

} // namespace tarnwick
