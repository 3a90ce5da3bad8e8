#pragma once

#include <QTranslator>

#include <memory>

/// Installs Qt's own texts (the boxes' context menus, for one) in the user's
/// language, for as long as the result lives; nothing when Qt has no
/// catalogue for it: a German locale -> a menu with "&Kopieren".
[[nodiscard]] std::unique_ptr<QTranslator> InstallQtTranslations();
