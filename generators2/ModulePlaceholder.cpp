// Placeholder so the target has a source until the module lands; delete it then.
namespace {
[[maybe_unused]] int placeholder_generators2;
}
