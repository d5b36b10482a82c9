// Replaced by the report composers.
