/*
 * Implements the native-menu model and the responder chain. NSMenu owns its items through
 * unique_ptr, so the item pointers it hands out stay valid while the menu lives, even as items are
 * added. sendAction finds its receiver with targetForAction and runs the action through
 * tryToPerform, so only an NSResponder with the action registered can take it.
 */
#include "platform/NativeMenu.h"

namespace platform {

bool NSObject::respondsToSelector(const Selector&) const {
    return false;
}

NSMenuItem* NSMenu::addItemWithTitle(const std::string& title) {
    items_.push_back(std::make_unique<NSMenuItem>(title));
    return items_.back().get();
}

NSMenuItem* NSMenu::itemAtIndex(int index) const {
    if (index < 0 || index >= numberOfItems()) return nullptr;
    return items_[static_cast<std::size_t>(index)].get();
}

NSMenuItem* NSMenu::itemWithTitle(const std::string& title) const {
    for (const auto& item : items_)
        if (item->title() == title) return item.get();
    return nullptr;
}

bool NSResponder::respondsToSelector(const Selector& selector) const {
    // These three selectors are answered from the validators and the undo manager before the
    // action map is checked, so an action registered under one of these names never makes the
    // responder answer.
    if (selector == "validateMenuItem:") return static_cast<bool>(menuValidator_);
    if (selector == "validateUserInterfaceItem:") return static_cast<bool>(uiValidator_);
    if (selector == "undoManager") return static_cast<bool>(undo_);
    return actions_.count(selector) > 0;
}

bool NSResponder::tryToPerform(const Selector& action, NSObject* sender) {
    auto found = actions_.find(action);
    if (found == actions_.end()) return false;
    found->second(sender);
    return true;
}

bool NSResponder::validateMenuItem(NSMenuItem* item) {
    // Without a validator, the item is reported as not valid.
    return menuValidator_ ? menuValidator_(item) : false;
}

bool NSResponder::validateUserInterfaceItem(NSMenuItem* item) {
    return uiValidator_ ? uiValidator_(item) : false;
}

NSUndoManager* NSResponder::undoManager() const {
    return undo_.get();
}

void NSResponder::implement(const Selector& action, Action perform) {
    // An empty Action removes the entry, so the responder stops answering that selector.
    if (perform)
        actions_[action] = std::move(perform);
    else
        actions_.erase(action);
}

NSApplication* NSApplication::sharedApplication() {
    static NSApplication app;
    return &app;
}

NSMenu* NSApplication::mainMenu() {
    // With a provider, each call replaces the kept menu with the provider's result, null included.
    if (mainMenuProvider_) mainMenu_ = mainMenuProvider_();
    return mainMenu_.get();
}

void NSApplication::setMainMenu(std::shared_ptr<NSMenu> menu) {
    // A menu set directly drops the provider, which would otherwise overwrite it on the next
    // mainMenu call.
    mainMenuProvider_ = nullptr;
    mainMenu_ = std::move(menu);
}

void NSApplication::setMainMenuProvider(std::function<std::shared_ptr<NSMenu>()> provider) {
    mainMenuProvider_ = std::move(provider);
}

void NSApplication::setFirstResponderProvider(std::function<NSResponder*()> provider) {
    firstResponder_ = std::move(provider);
}

NSResponder* NSApplication::firstResponder() const {
    return firstResponder_ ? firstResponder_() : nullptr;
}

NSObject* NSApplication::targetForAction(const Selector& action, NSObject* target, NSObject*) {
    // A given target is used only if it answers; the chain is not searched in its place.
    if (target) return target->respondsToSelector(action) ? target : nullptr;
    for (NSResponder* r = firstResponder(); r; r = r->nextResponder()) {
        if (r->respondsToSelector(action)) return r;
        // Reaching the application, which did not answer, ends the search at once.
        if (r == this) return nullptr;
    }
    return respondsToSelector(action) ? this : nullptr;
}

bool NSApplication::sendAction(const Selector& action, NSObject* target, NSObject* sender) {
    if (action.empty()) return false;
    auto* receiver = dynamic_cast<NSResponder*>(targetForAction(action, target, sender));
    return receiver && receiver->tryToPerform(action, sender);
}

}  // namespace platform
