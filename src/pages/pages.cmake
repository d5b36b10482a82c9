# The record pages' machinery and pages: written next.
