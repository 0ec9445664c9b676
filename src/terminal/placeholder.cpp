// The terminal front end lands here.
namespace terminal {}
