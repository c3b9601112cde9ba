// Filled by the match classes.
namespace kick {}
