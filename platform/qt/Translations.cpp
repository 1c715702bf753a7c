/*
 * Backs the localised-string lookup with Qt translation files: InstallTranslations puts one
 * Catalogue behind the lookup, and each lookup gets that language's translator from the Catalogue,
 * which loads it at most once per locale and keeps it. A failed or empty translation yields the
 * English default.
 */
#include "platform/qt/Translations.h"

#include <QLocale>
#include <QString>
#include <QTranslator>
#include <map>
#include <memory>

#include "platform/Localization.h"
#include "platform/SpecialFolder.h"

namespace platform::qt {
namespace {

class Catalogue {
  public:
    explicit Catalogue(std::filesystem::path folder) : folder_(std::move(folder)) {}

    std::string Lookup(const std::string& key, const std::string& englishDefault,
                       const std::string& language) {
        const QTranslator* translator = For(language);
        if (!translator) return englishDefault;
        const auto dot = key.find('.');
        // A key without a dot is its own context; "LocalizedMenu.kFile" gives the context
        // "LocalizedMenu".
        const std::string context = dot == std::string::npos ? key : key.substr(0, dot);
        const QString translated = translator->translate(context.c_str(), key.c_str());
        return translated.isEmpty() ? englishDefault : translated.toStdString();
    }

  private:
    const QTranslator* For(const std::string& language) {
        const QLocale locale =
            language.empty() ? QLocale() : QLocale(QString::fromStdString(language));
        // The locale's languages in order of preference, as Qt would try them.
        const QString name = locale.uiLanguages().join(QLatin1Char(','));
        // Languages whose locales list the same preferred languages share one cached translator.
        auto found = loaded_.find(name);
        if (found == loaded_.end()) {
            auto translator = std::make_unique<QTranslator>();
            const QString dir = QString::fromStdString(
                (folder_.empty() ? SpecialFolder::Resources() : folder_).string());
            if (!translator->load(locale, QStringLiteral("sorvane"), QStringLiteral("_"), dir,
                                  QStringLiteral(".qm")))
                translator.reset();
            // A failed load is kept as a null entry, so a missing file is tried only once and that
            // locale always falls back to English.
            found = loaded_.emplace(name, std::move(translator)).first;
        }
        return found->second.get();
    }

    std::filesystem::path folder_;
    std::map<QString, std::unique_ptr<QTranslator>> loaded_;
};

}  // namespace

void InstallTranslations(const std::filesystem::path& folder) {
    // Shared, so each copy of the installed lambda keeps the one catalogue and its cache alive.
    auto catalogue = std::make_shared<Catalogue>(folder);
    platform::SetLocalizationLookup([catalogue](const std::string& key,
                                                const std::string& englishDefault,
                                                const std::string& language) {
        return catalogue->Lookup(key, englishDefault, language);
    });
}

}  // namespace platform::qt
